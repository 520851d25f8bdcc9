#include "exchange/DatabaseBackup.h"

#include "GHelper/Sqlite/SqliteConnection.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/TargetFile.h"
#include "GHelper/TextLimits.h"
#include "PlanSchema.h"
#include "exchange/SqliteReason.h"
#include "platform/FileSwap.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <sqlite3.h>

namespace DatabaseBackup {
namespace {

std::atomic<bool> gStop{false};

int stopRequested(void *)
{
    return gStop.load(std::memory_order_relaxed) ? 1 : 0;
}

// How long the swap waits for another program's write to end: it runs on the thread that
// starts the bells.
constexpr int kSwapWaitMs = 250;

// The waits for another program's lock, in short steps that end early when the program ends.
int waitForLock(void *db, int attempts)
{
    constexpr int kStepMs = 10;
    if (gStop.load(std::memory_order_relaxed)
        || attempts * kStepMs >= static_cast<const TSqliteConnection *>(db)->BusyTimeoutMs())
        return 0;
    QThread::msleep(kStepMs);
    return 1;
}

// A connection of the access layer that gives up soon, in its waits and in long statements,
// once the program ends.
class Db : public TSqliteConnection
{
public:
    Db(const QString &path, int flags, int busyTimeoutMs = SqliteHelper::BusyTimeoutMs())
        : TSqliteConnection(path, flags, busyTimeoutMs)
    {
        if (!Handle())
            return;
        sqlite3_extended_result_codes(Handle(), 1);
        sqlite3_busy_handler(Handle(), waitForLock, static_cast<TSqliteConnection *>(this));
        sqlite3_progress_handler(Handle(), 10000, stopRequested, nullptr);
    }
    QString Reason() const { return SqliteReason(Code()); }
};

TOutcome unfit(const QString &reason)
{
    return {Verdict::Unfit, reason};
}

TOutcome failed(const QString &reason)
{
    return {Verdict::Failed, reason};
}

// A failure while reading the chosen file.
TOutcome readFailure(const Db &db, const QString &chosen)
{
    const int code = db.Code();
    if (SqliteInUse(code))
        return {Verdict::InUse, db.Reason()};
    switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return unfit(db.Reason());
    default:
        return failed(QStringLiteral("无法读取“%1”：%2").arg(chosen, db.Reason()));
    }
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

// Source-side and target-side failures of VACUUM INTO look alike; these belong to the copy.
bool writeFailure(int code)
{
    switch (code & 0xff) {
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_FULL:
    case SQLITE_IOERR:
        return true;
    default:
        return false;
    }
}

// The source as its own program opens it (read-write, never created), so that SQLite tidies
// up a write-ahead log it opened; the copy through VACUUM INTO is one consistent state of the
// source in a single file without free pages.
TOutcome copyClean(const QString &source, const QString &target)
{
    const QString temporary = sibling(target, "part");
    TOutcome outcome;
    {
        const Db from(source, SQLITE_OPEN_READWRITE);
        const auto refused = [&](const QString &failure) {
            return SqliteInUse(from.Code()) ? TOutcome{Verdict::InUse, failure} : failed(failure);
        };
        if (!from.Ok()) {
            outcome = refused(QStringLiteral("无法读取“%1”：%2").arg(source, from.Reason()));
        } else {
            TSqliteStatement vacuum(from, QStringLiteral("VACUUM INTO ?1"));
            vacuum.Bind(1, temporary);
            if (vacuum.Step() == SQLITE_DONE)
                outcome = {};
            else if (writeFailure(from.Code()))
                outcome = failed(QStringLiteral("无法创建“%1”：%2").arg(temporary, from.Reason()));
            else
                outcome = refused(QStringLiteral("无法读取“%1”：%2").arg(source, from.Reason()));
        }
    }
    if (outcome) {
        QString error;
        if (FileSwap::MoveOver(temporary, target, &error))
            return outcome;
        outcome = failed(error);
    }
    removeWithJournal(temporary);
    return outcome;
}

struct TableColumns
{
    const char *Table;
    QStringList Columns; // after the key
    const char *Key = "ID";
    // Rows that the program's schema cannot take (a NULL where it wants a value) stay behind.
    const char *Keep = nullptr;
};

const TableColumns kTables[] = {
    {"tb_Plan",
     {QStringLiteral("PlanType"), QStringLiteral("Status"), QStringLiteral("PlanName"),
      QStringLiteral("PlayDate"), QStringLiteral("BeginTime"), QStringLiteral("EndTime"),
      QStringLiteral("MusicUrl"), QStringLiteral("LimitBeginDate"),
      QStringLiteral("LimitEndDate")}},
    {"tb_Holiday",
     {QStringLiteral("HolidayName"), QStringLiteral("Status"), QStringLiteral("BeginDate"),
      QStringLiteral("EndDate")}},
    {"tb_Log",
     {QStringLiteral("CreateTime"), QStringLiteral("PlanType"), QStringLiteral("Status"),
      QStringLiteral("PlanName"), QStringLiteral("PlayDate"), QStringLiteral("BeginTime"),
      QStringLiteral("EndTime"), QStringLiteral("MusicUrl"), QStringLiteral("LimitBeginDate"),
      QStringLiteral("LimitEndDate")}},
};

// The day-profile tables (schema/profiles.sql): copied when chosen has them. A file without
// them (an older copy's) is restored without them, and reads as the regular profile alone.
const TableColumns kProfileTables[] = {
    {"quelm_Profile", {QStringLiteral("ProfileName")}, "ID", "ProfileName IS NOT NULL"},
    {"quelm_PlanProfile", {QStringLiteral("ProfileID")}, "PlanID", "ProfileID IS NOT NULL"},
    {"quelm_ProfileDay",
     {QStringLiteral("ProfileID"), QStringLiteral("DayName"), QStringLiteral("Status"),
      QStringLiteral("BeginDate"), QStringLiteral("EndDate")},
     "ID",
     "ProfileID IS NOT NULL"},
    {"quelm_ProfileDayRule",
     {QStringLiteral("EveryWeeks"), QStringLiteral("CycleWeek"), QStringLiteral("CycleStart"),
      QStringLiteral("AsWeekday")},
     "DayID",
     "EveryWeeks IS NOT NULL AND CycleWeek IS NOT NULL AND AsWeekday IS NOT NULL"},
};

bool validUtf8(const unsigned char *p, int n)
{
    int i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        int more;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= more; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        const char32_t least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

// plan_text(value, table, column, ID): the value as CAST(value AS TEXT) gives it, for numbers
// and text; text that is not UTF-8, and binary data that is not UTF-8 text, stop the copy with
// the reason left in the function's TBadValue.
struct TBadValue
{
    QString Reason;
};

void planText(sqlite3_context *context, int, sqlite3_value **argv)
{
    sqlite3_value *value = argv[0];
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const bool blob = type == SQLITE_BLOB;
    const auto *bytes = static_cast<const unsigned char *>(blob ? sqlite3_value_blob(value)
                                                                : sqlite3_value_text(value));
    const int size = sqlite3_value_bytes(value);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT || validUtf8(bytes, size)) {
        // An empty BLOB has no bytes at all; it becomes empty text, not NULL.
        sqlite3_result_text(context, bytes ? reinterpret_cast<const char *>(bytes) : "", size,
                            SQLITE_TRANSIENT);
        return;
    }
    const auto text = [&](int i) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[i])));
    };
    static_cast<TBadValue *>(sqlite3_user_data(context))->Reason =
        QStringLiteral("表 %1 中序号为 %2 的行的 %3 不是文本（%4）。")
            .arg(text(1), text(3), text(2),
                 blob ? QStringLiteral("二进制数据") : QStringLiteral("无效的 UTF-8 编码"));
    sqlite3_result_error(context, "not text", -1);
}

// The rows of one table of src into the same table of main, each value as text.
TOutcome copyRows(const Db &db, const TableColumns &t, const TBadValue &bad)
{
    const QString table = QLatin1String(t.Table);
    const QString key = QLatin1String(t.Key);
    QStringList values;
    for (const QString &c : t.Columns)
        values << QStringLiteral("plan_text(%1, '%2', '%1', %3)").arg(c, table, key);
    TSqliteStatement insert(
        db, QStringLiteral("INSERT INTO main.%1(%4, %2) SELECT %4, %3 FROM src.%1")
                    .arg(table, t.Columns.join(QStringLiteral(", ")),
                         values.join(QStringLiteral(", ")), key)
                + (t.Keep ? QStringLiteral(" WHERE ") + QLatin1String(t.Keep) : QString()));
    if (insert.Step() == SQLITE_DONE)
        return {};
    if (!bad.Reason.isEmpty())
        return unfit(bad.Reason);
    const int code = db.Code();
    if ((code & 0xff) == SQLITE_MISMATCH)
        return unfit(QStringLiteral("表 %1 的序号（ID）不全是整数。").arg(table));
    if ((code & 0xff) == SQLITE_CONSTRAINT)
        return unfit(QStringLiteral("表 %1 有重复的序号（ID）。").arg(table));
    if (SqliteInUse(code))
        return {Verdict::InUse, db.Reason()};
    if ((code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT)
        return unfit(db.Reason());
    return failed(QStringLiteral("复制表 %1 时出错：%2").arg(table, db.Reason()));
}

// The structure of one table of src: there, a table, with every column.
TOutcome checkTable(const Db &db, const TableColumns &t, const QString &chosen)
{
    const QString table = QLatin1String(t.Table);
    QStringList have;
    TSqliteStatement info(db, QStringLiteral("SELECT name FROM pragma_table_info(?1, 'src')"));
    info.Bind(1, table);
    if (!info.Column(&have))
        return readFailure(db, chosen);
    if (have.isEmpty())
        return unfit(QStringLiteral("缺少表 %1。").arg(table));
    QStringList missing;
    for (const QString &c : QStringList{QLatin1String(t.Key)} + t.Columns)
        if (!have.contains(c, Qt::CaseInsensitive))
            missing << c;
    if (!missing.isEmpty())
        return unfit(
            QStringLiteral("表 %1 缺少列 %2。").arg(table, missing.join(QStringLiteral("、"))));

    TSqliteStatement kind(db,
                          QStringLiteral("SELECT type, sql FROM src.sqlite_master WHERE name = ?1 "
                                         "COLLATE NOCASE AND type IN ('table', 'view')"));
    kind.Bind(1, table);
    if (kind.Step() != SQLITE_ROW)
        return readFailure(db, chosen);
    if (kind.Text(0) == QLatin1String("view"))
        return unfit(QStringLiteral("%1 是视图，不是表。").arg(table));
    if (kind.Text(1).simplified().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
        return unfit(QStringLiteral("%1 是虚拟表，不是普通的表。").arg(table));
    return {};
}

// A value of chosen as a reason shows it: short, whatever chosen holds.
QString shown(const QString &value)
{
    return QStringLiteral("“%1”").arg(TextLimits::Elided(value, 40));
}

// The day profiles as copied into main: every profile named, no two alike, and every
// membership and calendar row naming a profile that is there. A plan of a profile that is not
// there shows in no list, never plays and is never recorded as missed.
TOutcome checkProfiles(const Db &db)
{
    QHash<QString, QString> idOfName;
    {
        TSqliteStatement names(
            db, QStringLiteral("SELECT ID, ProfileName FROM main.quelm_Profile ORDER BY ID"));
        int rc;
        while ((rc = names.Step()) == SQLITE_ROW) {
            const QString id = names.Text(0);
            const QString name = names.Text(1).trimmed();
            if (name.isEmpty())
                return unfit(
                    QStringLiteral("表 quelm_Profile 中序号为 %1 的作息方案没有名称。").arg(id));
            if (const auto same = idOfName.constFind(name); same != idOfName.cend())
                return unfit(
                    QStringLiteral("表 quelm_Profile 中序号为 %1 和 %2 的作息方案同名（%3）。")
                        .arg(*same, id, shown(name)));
            idOfName.insert(name, id);
        }
        if (rc != SQLITE_DONE)
            return failed(db.Reason());
    }
    const struct
    {
        const char *Table;
        const char *Key;
        const char16_t *KeyText;
    } uses[] = {{"quelm_PlanProfile", "PlanID", u"计划序号"}, {"quelm_ProfileDay", "ID", u"序号"}};
    for (const auto &use : uses) {
        TSqliteStatement stray(
            db, QStringLiteral("SELECT %2, ProfileID, typeof(ProfileID) = 'integer' FROM "
                               "main.%1 WHERE typeof(ProfileID) <> 'integer' OR ProfileID "
                               "NOT IN (SELECT ID FROM main.quelm_Profile) ORDER BY %2 "
                               "LIMIT 1")
                    .arg(QLatin1String(use.Table), QLatin1String(use.Key)));
        const int rc = stray.Step();
        if (rc == SQLITE_DONE)
            continue;
        if (rc != SQLITE_ROW)
            return failed(db.Reason());
        const QString row =
            QStringLiteral("表 %1 中%2为 %3 的行")
                .arg(QLatin1String(use.Table), QString::fromUtf16(use.KeyText), stray.Text(0));
        if (stray.Text(2) != QLatin1String("1"))
            return unfit(row
                         + QStringLiteral("的作息方案序号%1不是整数。").arg(shown(stray.Text(1))));
        return unfit(row + QStringLiteral("指向不存在的作息方案（序号 %1）。").arg(stray.Text(1)));
    }
    return {};
}

// Keeps the numbers AUTOINCREMENT has handed out: a plan deleted in chosen does not lend its ID
// to a new one.
bool carrySequences(const Db &db, const QList<const TableColumns *> &tables)
{
    TSqliteStatement has(
        db, QStringLiteral("SELECT 1 FROM src.sqlite_master WHERE name = 'sqlite_sequence'"));
    const int rc = has.Step();
    if (rc == SQLITE_DONE)
        return true;
    if (rc != SQLITE_ROW)
        return false;
    for (const TableColumns *table : tables) {
        const TableColumns &t = *table;
        TSqliteStatement add(
            db, QStringLiteral("INSERT INTO main.sqlite_sequence(name, seq) SELECT ?1, 0 "
                               "WHERE NOT EXISTS (SELECT 1 FROM main.sqlite_sequence "
                               "WHERE name = ?1)"));
        add.Bind(1, QLatin1String(t.Table));
        TSqliteStatement raise(
            db, QStringLiteral("UPDATE main.sqlite_sequence SET seq = max(seq, coalesce((SELECT "
                               "max(CAST(seq AS INTEGER)) FROM src.sqlite_sequence WHERE name = ?1 "
                               "COLLATE NOCASE), 0)) WHERE name = ?1"));
        raise.Bind(1, QLatin1String(t.Table));
        if (add.Step() != SQLITE_DONE || raise.Step() != SQLITE_DONE)
            return false;
    }
    return true;
}

// chosen as a read-only URI. A database in write-ahead-log mode without its log: nobody has it
// open and the main file holds all of it; read as an unchanging file, SQLite makes no -wal and
// -shm beside it (an ordinary read-only reader would, and leave them there).
QString sourceUri(const QString &chosen, bool immutable)
{
    return QUrl::fromLocalFile(QFileInfo(chosen).absoluteFilePath()).toString(QUrl::FullyEncoded)
           + QStringLiteral("?mode=ro") + (immutable ? QStringLiteral("&immutable=1") : QString());
}

bool walWithoutLog(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return false;
    const bool wal = header[18] == 2 || header[19] == 2;
    return wal && !QFileInfo::exists(path + QStringLiteral("-wal"));
}

TOutcome fill(const QString &chosen, const QString &target, bool immutable)
{
    const Db db(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI);
    if (!db.Ok() || !db.Exec(kPlanSchemaSql))
        return failed(QStringLiteral("无法创建“%1”：%2").arg(target, db.Reason()));
    // A half-built file is thrown away, never rolled back: it needs no journal.
    db.Exec("PRAGMA journal_mode = OFF");
    TBadValue bad;
    sqlite3_create_function(db.Handle(), "plan_text", 4, SQLITE_UTF8, &bad, planText, nullptr,
                            nullptr);
    {
        TSqliteStatement attach(db, QStringLiteral("ATTACH ?1 AS src"));
        attach.Bind(1, sourceUri(chosen, immutable));
        if (attach.Step() != SQLITE_DONE)
            return readFailure(db, chosen);
    }
    // One read transaction: all that follows sees one state of chosen.
    if (!db.Exec("BEGIN"))
        return readFailure(db, chosen);
    QStringList check;
    TSqliteStatement integrity(db, QStringLiteral("PRAGMA src.integrity_check"));
    if (!integrity.Column(&check))
        return readFailure(db, chosen);
    if (check != QStringList{QStringLiteral("ok")})
        return unfit(QStringLiteral("数据库已损坏：完整性检查报告了 %1 个问题，第一个是“%2”。")
                         .arg(check.size())
                         .arg(check.value(0)));
    QList<const TableColumns *> tables;
    for (const TableColumns &t : kTables)
        tables << &t;
    const int required = int(tables.size());
    for (const TableColumns &t : kProfileTables) {
        TSqliteStatement has(
            db, QStringLiteral("SELECT 1 FROM src.sqlite_master WHERE name = ?1 COLLATE "
                               "NOCASE AND type IN ('table', 'view')"));
        has.Bind(1, QLatin1String(t.Table));
        const int rc = has.Step();
        if (rc == SQLITE_ROW)
            tables << &t;
        else if (rc != SQLITE_DONE)
            return readFailure(db, chosen);
    }
    for (const TableColumns *t : tables)
        if (TOutcome checked = checkTable(db, *t, chosen); !checked)
            return checked;
    // The profile tables as the program makes them; the regular profile's row is chosen's own
    // when it has one.
    const bool profiles = tables.size() > required;
    if (profiles && (!db.Exec(kProfileSchemaSql) || !db.Exec("DELETE FROM main.quelm_Profile")))
        return failed(QStringLiteral("无法创建“%1”：%2").arg(target, db.Reason()));
    for (const TableColumns *t : tables)
        if (TOutcome copied = copyRows(db, *t, bad); !copied)
            return copied;
    if (profiles) {
        // Membership of plans that chosen no longer has would move a later plan of that ID.
        if (!db.Exec(kProfileSchemaSql)
            || !db.Exec("DELETE FROM main.quelm_PlanProfile WHERE PlanID NOT IN (SELECT ID FROM "
                        "main.tb_Plan)")
            || !db.Exec("DELETE FROM main.quelm_ProfileDayRule WHERE DayID NOT IN (SELECT ID "
                        "FROM main.quelm_ProfileDay)"))
            return failed(QStringLiteral("无法写入“%1”：%2").arg(target, db.Reason()));
        if (TOutcome checked = checkProfiles(db); !checked)
            return checked;
        tables.clear();
        for (const TableColumns &t : kTables)
            tables << &t;
        tables << &kProfileTables[0] << &kProfileTables[2];
    }
    if (!carrySequences(db, tables))
        return readFailure(db, chosen);
    if (!db.Exec("COMMIT"))
        return failed(QStringLiteral("无法写入“%1”：%2").arg(target, db.Reason()));
    db.Exec("DETACH src");
    return {};
}

// Builds target (a name no file has) from chosen; nothing is left at target on failure.
TOutcome build(const QString &chosen, const QString &target)
{
    const QFileInfo before(chosen);
    if (!before.isFile())
        return unfit(QStringLiteral("文件不存在。"));
    const bool immutable = walWithoutLog(chosen);
    TOutcome outcome = fill(chosen, target, immutable);
    if (outcome && immutable) {
        // Read without locks: a program that opened it meanwhile may have changed it.
        const QFileInfo after(chosen);
        if (after.size() != before.size() || after.lastModified() != before.lastModified()
            || QFileInfo::exists(chosen + QStringLiteral("-wal")))
            outcome = {Verdict::InUse, SqliteReason(SQLITE_BUSY)};
    }
    if (!outcome)
        removeWithJournal(target);
    return outcome;
}

} // namespace

TOutcome Backup(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile())
        return failed(QStringLiteral("数据库文件“%1”不存在。").arg(source));
    if (samePath(source, target))
        return failed(QStringLiteral("不能把数据库备份到它自己“%1”。").arg(target));
    if (const QString notFile = TargetFile::WhyNotWritable(target); !notFile.isEmpty())
        return failed(notFile);
    return copyClean(source, target);
}

TOutcome CheckPlanDatabase(const QString &path)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return failed(QStringLiteral("无法创建临时文件夹：%1").arg(folder.errorString()));
    return build(path, folder.filePath(QStringLiteral("check.dll")));
}

TOutcome BuildRestore(const QString &chosen, const QString &current, QString *staged)
{
    if (samePath(chosen, current))
        return failed(QStringLiteral("“%1”就是正在使用的数据库。").arg(chosen));
    // Beside current: the swap is then a rename within one folder.
    const QString target = sibling(current, "restore");
    TOutcome outcome = build(chosen, target);
    if (outcome)
        *staged = target;
    return outcome;
}

TOutcome SwapIn(const QString &staged, const QString &current)
{
    QString error;
    if (!QFileInfo::exists(current)) {
        if (!FileSwap::MoveOver(staged, current, &error))
            return failed(error);
        return {};
    }
    const Db db(current, SQLITE_OPEN_READWRITE, kSwapWaitMs);
    const auto refused = [&] {
        if (SqliteInUse(db.Code()))
            return TOutcome{Verdict::InUse, db.Reason()};
        return failed(QStringLiteral("无法替换“%1”：%2").arg(current, db.Reason()));
    };
    if (!db.Ok())
        return refused();
    // A log beside plan.dll would be read into the new file: back to a single file first.
    QString mode;
    {
        TSqliteStatement query(db, QStringLiteral("PRAGMA journal_mode"));
        if (query.Step() != SQLITE_ROW)
            return refused();
        mode = query.Text(0);
    }
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0
        && !db.Exec("PRAGMA journal_mode = DELETE"))
        return refused();
    // With the write lock held, no write of another program is half done in the file that
    // becomes plan.dll.bak, and any journal it left behind has been rolled back.
    if (!db.Exec("BEGIN IMMEDIATE"))
        return refused();
    // The new file takes the old one's permissions (a plan.dll shared by a group stays so).
    QFile::setPermissions(staged, QFile::permissions(current));
    const bool swapped = FileSwap::ReplaceKeeping(staged, current, BakPath(current), &error);
    db.Exec("ROLLBACK");
    if (!swapped)
        return failed(error);
    return {};
}

void Discard(const QString &staged)
{
    if (!staged.isEmpty())
        removeWithJournal(staged);
}

TOutcome Restore(const QString &chosen, const QString &current)
{
    QString staged;
    TOutcome outcome = BuildRestore(chosen, current, &staged);
    if (outcome.Is == Verdict::Unfit)
        outcome.Reason = QStringLiteral("“%1”不能用来恢复：%2").arg(chosen, outcome.Reason);
    else if (outcome)
        outcome = SwapIn(staged, current);
    Discard(staged);
    return outcome;
}

void RequestStop(bool stop)
{
    gStop = stop;
}

} // namespace DatabaseBackup
