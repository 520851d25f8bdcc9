#include "exchange/DatabaseBackup.h"

#include "GHelper/Sqlite/SqliteHelper.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace DatabaseBackup {
namespace {

class Db
{
public:
    Db(const QString &path, int flags)
    {
        FRc =
            sqlite3_open_v2(path.toUtf8().constData(), &FDb, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (FDb)
            sqlite3_busy_timeout(FDb, SqliteHelper::BusyTimeoutMs());
    }
    ~Db() { sqlite3_close(FDb); }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    bool Ok() const { return FRc == SQLITE_OK; }
    sqlite3 *Handle() const { return FDb; }
    QString Error() const
    {
        return FDb ? QString::fromUtf8(sqlite3_errmsg(FDb))
                   : QString::fromUtf8(sqlite3_errstr(FRc));
    }

private:
    sqlite3 *FDb = nullptr;
    int FRc = SQLITE_ERROR;
};

// All pages of `from` into `to` in one step, inside a read transaction of `from`: the copy is
// one consistent state of the source, whatever other connections write meanwhile. The read
// lock is taken by an ordinary statement, which waits out a writer through the busy timeout
// (the backup step itself gives up at once when a writer holds the file).
bool copyPages(const Db &from, const Db &to, QString *error)
{
    const auto run = [](const Db &db, const char *sql) {
        return sqlite3_exec(db.Handle(), sql, nullptr, nullptr, nullptr);
    };
    if (run(from, "begin") != SQLITE_OK
        || run(from, "select count(*) from sqlite_master") != SQLITE_OK) {
        *error = from.Error();
        run(from, "rollback");
        return false;
    }
    sqlite3_backup *backup = sqlite3_backup_init(to.Handle(), "main", from.Handle(), "main");
    if (!backup) {
        *error = to.Error();
        run(from, "rollback");
        return false;
    }
    const int rc = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    run(from, "rollback");
    if (rc == SQLITE_DONE && finish == SQLITE_OK)
        return true;
    *error = QString::fromUtf8(sqlite3_errstr(rc == SQLITE_DONE ? finish : rc));
    return false;
}

// A name beside `path` that no file has yet.
QString sibling(const QString &path, const char *what)
{
    for (int n = 0;; ++n) {
        const QString candidate = path
                                  + QStringLiteral(".%1-%2-%3")
                                        .arg(QLatin1String(what))
                                        .arg(QCoreApplication::applicationPid())
                                        .arg(n);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

void removeWithJournal(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

bool samePath(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

// Copies source into a new file beside target, then moves it over target.
bool copyToFile(const QString &source, const QString &target, QString *error)
{
    const Db from(source, SQLITE_OPEN_READONLY);
    if (!from.Ok()) {
        *error = QStringLiteral("无法打开“%1”：%2").arg(source, from.Error());
        return false;
    }
    const QString temporary = sibling(target, "part");
    bool copied = false;
    {
        const Db to(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!to.Ok())
            *error = QStringLiteral("无法创建“%1”：%2").arg(temporary, to.Error());
        else if (!copyPages(from, to, error))
            *error = QStringLiteral("复制数据库失败：%1").arg(*error);
        else
            copied = true;
    }
    if (!copied) {
        removeWithJournal(temporary);
        return false;
    }
    // rename() replaces the target in one step; a reader of target sees the old or the new file.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData())
        != 0) {
        *error = QStringLiteral("无法写入“%1”：%2")
                     .arg(target, QString::fromLocal8Bit(std::strerror(errno)));
        removeWithJournal(temporary);
        return false;
    }
    return true;
}

struct TableColumns
{
    const char *Table;
    QStringList Columns;
};

const TableColumns kTables[] = {
    {"tb_Plan",
     {QStringLiteral("ID"), QStringLiteral("PlanType"), QStringLiteral("Status"),
      QStringLiteral("PlanName"), QStringLiteral("PlayDate"), QStringLiteral("BeginTime"),
      QStringLiteral("EndTime"), QStringLiteral("MusicUrl"), QStringLiteral("LimitBeginDate"),
      QStringLiteral("LimitEndDate")}},
    {"tb_Holiday",
     {QStringLiteral("ID"), QStringLiteral("HolidayName"), QStringLiteral("Status"),
      QStringLiteral("BeginDate"), QStringLiteral("EndDate")}},
    {"tb_Log",
     {QStringLiteral("ID"), QStringLiteral("CreateTime"), QStringLiteral("PlanType"),
      QStringLiteral("Status"), QStringLiteral("PlanName"), QStringLiteral("PlayDate"),
      QStringLiteral("BeginTime"), QStringLiteral("EndTime"), QStringLiteral("MusicUrl"),
      QStringLiteral("LimitBeginDate"), QStringLiteral("LimitEndDate")}},
};

// The first column of every row of a query; false with SQLite's message when it fails.
bool column(const Db &db, const char *sql, QStringList *out, QString *error)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db.Handle(), sql, -1, &stmt, nullptr) != SQLITE_OK) {
        *error = db.Error();
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        *out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        *error = db.Error();
        return false;
    }
    return true;
}

} // namespace

bool Backup(const QString &source, const QString &target, QString *error)
{
    QString why;
    if (!QFileInfo(source).isFile()) {
        why = QStringLiteral("数据库文件“%1”不存在。").arg(source);
    } else if (samePath(source, target)) {
        why = QStringLiteral("不能把数据库备份到它自己“%1”。").arg(target);
    } else if (copyToFile(source, target, &why)) {
        return true;
    }
    if (error)
        *error = why;
    return false;
}

QString CheckPlanDatabase(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return QStringLiteral("文件不存在。");
    const Db db(path, SQLITE_OPEN_READONLY);
    if (!db.Ok())
        return QStringLiteral("无法打开：%1").arg(db.Error());
    QStringList check;
    QString error;
    if (!column(db, "PRAGMA quick_check", &check, &error))
        return QStringLiteral("不是 SQLite 数据库（%1）。").arg(error);
    if (check != QStringList{QStringLiteral("ok")})
        return QStringLiteral("数据库已损坏（%1）。").arg(check.join(QLatin1Char(' ')));
    for (const TableColumns &t : kTables) {
        QStringList have;
        const QByteArray sql = QByteArray("select name from pragma_table_info('") + t.Table + "')";
        if (!column(db, sql.constData(), &have, &error))
            return QStringLiteral("无法读取表 %1：%2").arg(QLatin1String(t.Table), error);
        if (have.isEmpty())
            return QStringLiteral("缺少表 %1。").arg(QLatin1String(t.Table));
        QStringList missing;
        for (const QString &c : t.Columns)
            if (!have.contains(c, Qt::CaseInsensitive))
                missing << c;
        if (!missing.isEmpty())
            return QStringLiteral("表 %1 缺少列 %2。")
                .arg(QLatin1String(t.Table), missing.join(QStringLiteral("、")));
    }
    return {};
}

bool Restore(const QString &chosen, const QString &current, QString *error)
{
    QString why = CheckPlanDatabase(chosen);
    if (!why.isEmpty()) {
        if (error)
            *error = QStringLiteral("“%1”不能用来恢复：%2").arg(chosen, why);
        return false;
    }
    if (samePath(chosen, current)) {
        if (error)
            *error = QStringLiteral("“%1”就是正在使用的数据库。").arg(chosen);
        return false;
    }
    // Taken aside first: the chosen file may be plan.dll.bak itself, which the next step
    // replaces.
    const QString staged = sibling(current, "restore");
    if (!copyToFile(chosen, staged, &why)) {
        removeWithJournal(staged);
        if (error)
            *error = why;
        return false;
    }
    const auto fail = [&](const QString &reason) {
        removeWithJournal(staged);
        if (error)
            *error = reason;
        return false;
    };
    if (QFileInfo(current).isFile() && !copyToFile(current, BakPath(current), &why))
        return fail(QStringLiteral("无法保留当前数据库为“%1”：%2").arg(BakPath(current), why));

    {
        const Db from(staged, SQLITE_OPEN_READONLY);
        const Db to(current, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!from.Ok())
            return fail(QStringLiteral("无法打开“%1”：%2").arg(staged, from.Error()));
        if (!to.Ok())
            return fail(QStringLiteral("无法打开“%1”：%2").arg(current, to.Error()));
        if (!copyPages(from, to, &why))
            return fail(QStringLiteral("无法写入“%1”：%2").arg(current, why));
    }
    removeWithJournal(staged);
    return true;
}

} // namespace DatabaseBackup
