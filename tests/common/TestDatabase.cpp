#include "common/TestDatabase.h"

#include "GHelper/AppFilePath.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "PlanSchema.h"
#include "grid/TVirtualTreeAdapter.h"

#include <QDir>
#include <QTest>

#include <sqlite3.h>

namespace {

struct Connection
{
    explicit Connection(const QString &path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    ~Connection() { sqlite3_close(db); }
    sqlite3 *db = nullptr;
};

} // namespace

TestDatabase::TestDatabase(bool withTables)
{
    if (!FDir.isValid())
        qFatal("no temporary folder");
    SetAppFolder(FDir.path());
    if (withTables)
        Exec(QString::fromUtf8(kPlanSchemaSql));
}

TestDatabase::~TestDatabase()
{
    SetAppFolder(QString());
}

QString TestDatabase::DbPath() const
{
    return QDir(FDir.path()).filePath(QStringLiteral("plan.dll"));
}

void TestDatabase::Exec(const QString &sql) const
{
    ExecSql(DbPath(), sql);
}

QStringList TestDatabase::Column(const QString &sql) const
{
    return SqlColumn(DbPath(), sql);
}

void ExecSql(const QString &path, const QString &sql)
{
    Connection c(path);
    char *error = nullptr;
    if (sqlite3_exec(c.db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : "?");
        sqlite3_free(error);
        qFatal("test SQL failed: %s\n%s", qPrintable(message), qPrintable(sql));
    }
}

QStringList SqlColumn(const QString &path, const QString &sql)
{
    Connection c(path);
    sqlite3_stmt *stmt = nullptr;
    QStringList out;
    if (sqlite3_prepare_v2(c.db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        qFatal("test SQL failed: %s", sqlite3_errmsg(c.db));
    while (sqlite3_step(stmt) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return out;
}

QStringList SqlColumnBeside(const QString &path, const QString &sql)
{
    QStringList out;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_busy_timeout(db, 3000);
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                out << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

namespace {
QString lit(const QString &v)
{
    return SqliteHelper::Quoted(v);
}
} // namespace

qint64 TestDatabase::AddPlan(const QString &kind, const QString &status, const QString &name,
                             const QString &playDate, const QString &begin, const QString &end,
                             const QString &music, const QString &limitBegin,
                             const QString &limitEnd) const
{
    Exec(QStringLiteral("insert into tb_Plan (PlanType, Status, PlanName, PlayDate, BeginTime, "
                        "EndTime, MusicUrl, LimitBeginDate, LimitEndDate) values "
                        "(%1,%2,%3,%4,%5,%6,%7,%8,%9)")
             .arg(lit(kind), lit(status), lit(name), lit(playDate), lit(begin), lit(end),
                  lit(music), lit(limitBegin), lit(limitEnd)));
    return Column(QStringLiteral("select max(ID) from tb_Plan")).value(0).toLongLong();
}

qint64 TestDatabase::AddQueuedPlan(TVirtualTreeAdapter &queue, const QString &kind,
                                   const QString &name, const QString &begin, const QString &end,
                                   const QString &music) const
{
    const bool once = kind == PlanKindText(PlanKind::Once);
    const QString date = once ? QStringLiteral("2015-03-18") : PlanText::EveryDay;
    const QString waiting = PlanStatusText(PlanStatus::Waiting);
    const qint64 id = AddPlan(kind, once ? waiting : PlanStatusText(PlanStatus::Enabled), name,
                              date, begin, end, music);
    queue.AddRows(1);
    const int row = queue.GetRowCount() - 1;
    const QStringList cells{
        QString::number(row + 1), QString::number(id), kind, waiting, name, date, begin, end, music,
        PlanText::NoLimit,        PlanText::NoLimit};
    for (int c = 0; c < cells.size(); ++c)
        queue.SetCell(c, row, cells[c]);
    return id;
}

qint64 TestDatabase::AddHoliday(const QString &name, const QString &status, const QString &begin,
                                const QString &end) const
{
    Exec(QStringLiteral("insert into tb_Holiday (HolidayName, Status, BeginDate, EndDate) values "
                        "(%1,%2,%3,%4)")
             .arg(lit(name), lit(status), lit(begin), lit(end)));
    return Column(QStringLiteral("select max(ID) from tb_Holiday")).value(0).toLongLong();
}

void Required(const DbResult &result, const char *file, int line)
{
    if (!result)
        QTest::qFail(qPrintable(QStringLiteral("database: ") + result.Error), file, line);
}
