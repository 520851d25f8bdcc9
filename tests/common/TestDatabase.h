#pragma once

#include "GHelper/Sqlite/DbResult.h"
#include "GHelper/Sqlite/ResultTable.h"

#include <QString>
#include <QTemporaryDir>

#include <utility>

class TVirtualTreeAdapter;

// SQL run directly on any SQLite file (setup and inspection, bypassing the program's layer).
// Both fail the test on error; SqlColumn gives the first column of every row, as text.
void ExecSql(const QString &path, const QString &sql);
QStringList SqlColumn(const QString &path, const QString &sql);
// The same read beside a running program, which may hold a lock a moment: read-only, waiting up
// to 3 s, and empty (not fatal) when the file cannot be read yet.
QStringList SqlColumnBeside(const QString &path, const QString &sql);

// A read or change a test relies on: its failure fails the test with the database's message
// (also from a helper or a lambda, where QVERIFY cannot stand). Required(value) gives the value,
// or a default one after the failure.
void Required(const DbResult &result, const char *file = __builtin_FILE(),
              int line = __builtin_LINE());
template <typename T>
T Required(DbValue<T> value, const char *file = __builtin_FILE(), int line = __builtin_LINE())
{
    if (!value) {
        Required(value.Result(), file, line);
        return T{};
    }
    return std::move(value).Value();
}
inline bool Required(DbValue<bool> value, const char *file = __builtin_FILE(),
                     int line = __builtin_LINE())
{
    if (!value.Ok())
        Required(value.Result(), file, line);
    return value.ValueOr(false);
}

// A temporary program folder holding a fresh plan.dll with the three tables; the database
// layer points at it for the lifetime of the object.
class TestDatabase
{
public:
    // withTables false leaves the folder without plan.dll.
    explicit TestDatabase(bool withTables = true);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    QString Folder() const { return FDir.path(); }
    QString DbPath() const;
    // Runs SQL directly on plan.dll (setup and inspection, bypassing the program's layer).
    // Fails the test on error.
    void Exec(const QString &sql) const;
    // The first column of every row of a query, as text.
    QStringList Column(const QString &sql) const;
    // Inserts a plan row directly and returns its ID.
    qint64 AddPlan(const QString &kind, const QString &status, const QString &name,
                   const QString &playDate, const QString &begin, const QString &end,
                   const QString &music = QStringLiteral("/tmp/none.mp3"),
                   const QString &limitBegin = QStringLiteral("不限制"),
                   const QString &limitEnd = QStringLiteral("不限制")) const;
    qint64 AddHoliday(const QString &name, const QString &status, const QString &begin,
                      const QString &end) const;
    // A plan of 2015-03-18 (once-only, "等待播放") or of every day ("已启用") from begin to
    // end, written to plan.dll and appended to the queue as the scan would queue it.
    qint64 AddQueuedPlan(TVirtualTreeAdapter &queue, const QString &kind, const QString &name,
                         const QString &begin, const QString &end, const QString &music) const;

private:
    QTemporaryDir FDir;
};
