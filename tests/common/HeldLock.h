#pragma once

#include <QString>

#include <sqlite3.h>

// Another program's lock on plan.dll, through a connection of its own: a write lock (others may
// still read) or an exclusive one (nobody reads), taken and given up when the test says.
class HeldLock
{
public:
    enum Kind { Write, Exclusive };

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
            != SQLITE_OK)
            return false;
        const char *sql = kind == Exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
        return sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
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

private:
    QString FPath;
    sqlite3 *FDb = nullptr;
};
