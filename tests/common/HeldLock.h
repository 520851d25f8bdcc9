#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <sqlite3.h>

// Another program's lock on plan.dll, through a connection of its own, taken and given up when
// the test says: a write lock (others may still read), an exclusive one (nobody reads), or a
// reader's (a backup tool or viewer that has read a table keeps its shared lock, so nobody can
// commit a write until it ends).
class HeldLock
{
public:
    enum Kind { Write, Exclusive, Read };

    // The kind's name on the lock holder's command line.
    static const char *Name(Kind kind)
    {
        return kind == Exclusive ? "exclusive" : kind == Write ? "immediate" : "read";
    }
    static std::optional<Kind> FromName(const QByteArray &name)
    {
        for (Kind kind : {Write, Exclusive, Read})
            if (name == Name(kind))
                return kind;
        return std::nullopt;
    }

    explicit HeldLock(QString path)
        : FPath(std::move(path))
    {}
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

    bool Take(Kind kind)
    {
        Release();
        if (sqlite3_open_v2(FPath.toUtf8().constData(), &FDb, SQLITE_OPEN_READWRITE, nullptr)
            != SQLITE_OK) {
            FError = QString::fromUtf8(sqlite3_errmsg(FDb));
            Release();
            return false;
        }
        const char *sql = kind == Exclusive ? "BEGIN EXCLUSIVE"
                          : kind == Write   ? "BEGIN IMMEDIATE"
                                            : "BEGIN; SELECT count(*) FROM tb_Plan";
        if (sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            FError = QString::fromUtf8(sqlite3_errmsg(FDb));
            Release();
            return false;
        }
        return true;
    }
    void Release()
    {
        if (!FDb)
            return;
        sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(FDb);
        FDb = nullptr;
    }
    bool Held() const { return FDb != nullptr; }
    // Why the last Take() failed.
    QString Error() const { return FError; }

private:
    QString FPath;
    QString FError;
    sqlite3 *FDb = nullptr;
};

// The same lock held by a separate process (tests/app/lockholder.cpp, given as holder): it
// outlives nothing of the test's, and can give the lock up by itself after a while, even while
// the test's own thread is busy waiting for it.
class HeldLockProcess
{
public:
    HeldLockProcess(QString holder, QString path)
        : FHolder(std::move(holder))
        , FPath(std::move(path))
    {}
    ~HeldLockProcess() { Release(); }
    HeldLockProcess(const HeldLockProcess &) = delete;
    HeldLockProcess &operator=(const HeldLockProcess &) = delete;

    // holdMs >= 0: the holder gives the lock up by itself after that long. True once it holds it.
    bool Take(HeldLock::Kind kind, int holdMs = -1)
    {
        Release();
        QStringList args{FPath, QString::fromLatin1(HeldLock::Name(kind))};
        if (holdMs >= 0)
            args << QString::number(holdMs);
        FProcess = std::make_unique<QProcess>();
        FProcess->start(FHolder, args);
        return FProcess->waitForReadyRead(5000)
               && FProcess->readAllStandardOutput() == QByteArray("locked\n");
    }
    // Closes the holder's input: it rolls back and ends.
    void Release()
    {
        if (!FProcess)
            return;
        FProcess->closeWriteChannel();
        FProcess->waitForFinished(5000);
        FProcess.reset();
    }
    bool Held() const { return FProcess != nullptr; }

private:
    QString FHolder;
    QString FPath;
    std::unique_ptr<QProcess> FProcess;
};
