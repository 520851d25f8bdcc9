#pragma once

#include <QString>
#include <QStringList>

// An advisory lock on one file, held for the life of the object and dropped by the system when
// the process ends, however it ends (a kill, a power cut): what tells a live running copy from
// a lock file that was only left behind. The file itself is never removed, so two starts
// always lock the same file.
class TInstanceLock
{
public:
    enum class Result {
        Taken,         // this process holds the lock now
        HeldElsewhere, // a live process holds it
        Unavailable,   // no lock can be had here (a read-only folder, no locks on this file system)
    };

    explicit TInstanceLock(QString path);
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock &) = delete;
    TInstanceLock &operator=(const TInstanceLock &) = delete;

    // Tries once, without waiting. Anything at the path that cannot be locked as a file (a
    // folder, a link, a pipe) is replaced first: a folder that holds something is moved aside.
    Result TryLock();
    bool Held() const;
    QString Path() const { return FPath; }

private:
    QString FPath;
    int FFd = -1;
};

// Where the socket that raises the running window may live, best first: places only this user
// can reach (the session's runtime folder, owned by us with mode 0700), then the data folder.
QStringList InstanceSocketFolders(const QString &dataFolder);
