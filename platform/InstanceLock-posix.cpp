#include "platform/InstanceLock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// flock(2): the lock belongs to the open file, not to a name or a process id, and ends with the
// last descriptor of it. O_CLOEXEC keeps it from programs we start (the shutdown command).

namespace {

// How long a start waits for another one that is replacing an odd entry at the lock's path.
constexpr int kGuardWaitMs = 2000;

// Holds a lock on the folder while an odd entry at the lock's path is replaced, so that two
// starts never move each other's lock file aside. Best effort: without it the start goes on.
class TFolderGuard
{
public:
    explicit TFolderGuard(const QString &folder)
    {
        FFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (FFd < 0)
            return;
        const QDeadlineTimer deadline(kGuardWaitMs);
        while (::flock(FFd, LOCK_EX | LOCK_NB) != 0 && !deadline.hasExpired())
            QThread::msleep(5);
    }
    ~TFolderGuard()
    {
        if (FFd >= 0)
            ::close(FFd); // drops the lock
    }
    TFolderGuard(const TFolderGuard &) = delete;
    TFolderGuard &operator=(const TFolderGuard &) = delete;

private:
    int FFd = -1;
};

// Replaces what is at path but cannot be a lock file. A regular file is never removed or moved:
// another start may hold it.
bool replaceOddEntry(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    TFolderGuard guard(QFileInfo(path).absolutePath());
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT;
    if (S_ISREG(st.st_mode))
        return true; // another start made it the lock file meanwhile
    if (S_ISDIR(st.st_mode)) {
        if (::rmdir(name.constData()) == 0)
            return true;
        // Not ours to delete: kept aside for whoever put it there.
        const QByteArray aside =
            name + ".folder-" + QByteArray::number(QCoreApplication::applicationPid());
        return ::rename(name.constData(), aside.constData()) == 0;
    }
    return ::unlink(name.constData()) == 0;
}

// Who holds the lock, for a person who looks (the form QLockFile writes).
void writeHolder(int fd)
{
    const QByteArray text = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                            + QCoreApplication::applicationName().toUtf8() + '\n'
                            + QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.constData(), size_t(text.size()), 0) < 0)
        return; // only a note: the lock is what counts
}

bool privateFolder(const QString &folder)
{
    struct stat st;
    return QDir::isAbsolutePath(folder) && ::stat(QFile::encodeName(folder).constData(), &st) == 0
           && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
}

} // namespace

TInstanceLock::TInstanceLock(QString path)
    : FPath(std::move(path))
{}

TInstanceLock::~TInstanceLock()
{
    if (FFd >= 0)
        ::close(FFd);
}

bool TInstanceLock::Held() const
{
    return FFd >= 0;
}

TInstanceLock::Result TInstanceLock::TryLock()
{
    if (FFd >= 0)
        return Result::Taken;
    const QByteArray name = QFile::encodeName(FPath);
    constexpr int flags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    // A replaced entry may be replaced again by someone else: a few rounds, then give up.
    for (int round = 0; round < 4; ++round) {
        int fd = ::open(name.constData(), O_RDWR | O_CREAT | flags, 0600);
        bool writable = fd >= 0;
        if (fd < 0 && errno == EACCES)
            fd = ::open(name.constData(), O_RDONLY | flags); // a lock needs no writing
        if (fd >= 0) {
            struct stat st;
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                    FFd = fd;
                    if (writable)
                        writeHolder(fd);
                    return Result::Taken;
                }
                const int error = errno;
                ::close(fd);
                return error == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
            }
            ::close(fd); // a pipe or a device
        } else if (errno != EISDIR && errno != ELOOP && errno != ENXIO) {
            return Result::Unavailable; // e.g. a folder where we may not write
        }
        if (!replaceOddEntry(FPath))
            return Result::Unavailable;
    }
    return Result::Unavailable;
}

QStringList InstanceSocketFolders(const QString &dataFolder)
{
    QStringList folders;
    // The session's runtime folder, also for a start without it (cron, a stripped launcher):
    // the standard place of this user's, when it is there.
    for (const QString &folder : {qEnvironmentVariable("XDG_RUNTIME_DIR"),
                                  QStringLiteral("/run/user/%1").arg(::geteuid())}) {
        const QString clean = QDir::cleanPath(folder);
        if (!folder.isEmpty() && !folders.contains(clean) && privateFolder(clean))
            folders << clean;
    }
    folders << dataFolder;
    return folders;
}
