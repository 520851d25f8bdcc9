/*
 * Writes a benchmark plan database with raw SQLite calls. The old file is deleted, the schema
 * script runs, and the generated plans and holidays go in through two prepared statements inside
 * one transaction before the commit. Each SQLite result passes through check, which ends the
 * process on any error.
 */
#include "PlanDatabase.h"

#include "GHelper/Sqlite/PlanRecords.h"
#include "PlanSchema.h"

#include <QFile>
#include <QTime>

#include <sqlite3.h>

namespace {

void check(sqlite3 *db, int rc)
{
    // DONE and ROW count as success because sqlite3_step returns them for a finished insert.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        qFatal("plan database: %s", sqlite3_errmsg(db));
}

void bindText(sqlite3 *db, sqlite3_stmt *stmt, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is destroyed when bindText returns.
    check(db, sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
}

} // namespace

void WritePlanDatabase(const QString &path, int plans, const QString &oneKind, int holidays)
{
    // Removing first means no rows from an earlier run remain.
    QFile::remove(path);
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(path));
    check(db, sqlite3_exec(db, kPlanSchemaSql, nullptr, nullptr, nullptr));
    // All inserts share one transaction; without it SQLite would commit each row on its own, which
    // is much slower for large fills.
    check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));

    sqlite3_stmt *stmt = nullptr;
    check(db, sqlite3_prepare_v2(db,
                                 "INSERT INTO tb_Plan (PlanType, Status, PlanName, PlayDate, "
                                 "BeginTime, EndTime, MusicUrl, LimitBeginDate, LimitEndDate) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                 -1, &stmt, nullptr));
    const PlanKind kinds[] = {PlanKind::Once, PlanKind::Daily, PlanKind::Weekly, PlanKind::Monthly};
    // Far ahead, so no once-only plan falls due while a benchmark runs.
    const QString onceDate = QStringLiteral("2099-01-01");
    const QString playDates[] = {onceDate, PlanText::EveryDay, QStringLiteral("一、三、五"),
                                 QStringLiteral("每月18号")};
    for (int i = 0; i < plans; ++i) {
        const int k = i % 4;
        // Begin times are spread evenly over the day: with 4 plans, i = 1 gives 86400 / 4 = 21600
        // s, which is 06:00. The 64-bit product avoids int overflow once i passes about 24,855.
        const QTime begin = QTime(0, 0).addSecs(int(i * 86400LL / plans));
        // Every eighth plan (i = 0, 8, 16, …) gets a limit range.
        const bool limited = i % 8 == 0;
        // The order matches the nine INSERT columns. Each end time is 45 s after its begin, and
        // the music names cycle through 40 files.
        const QString fields[] = {
            oneKind.isEmpty() ? PlanKindText(kinds[k]) : oneKind,
            PlanStatusText(i % 4 == 3 ? PlanStatus::Disabled : PlanStatus::Enabled),
            QStringLiteral("第%1节课铃声").arg(i + 1),
            oneKind.isEmpty() ? playDates[k] : PlanText::EveryDay,
            begin.toString(PlanText::TimeFormat),
            begin.addSecs(45).toString(PlanText::TimeFormat),
            QStringLiteral("/home/operator/音乐/bells/bell-%1.mp3").arg(i % 40),
            limited ? QStringLiteral("2030-07-01") : PlanText::NoLimit,
            limited ? QStringLiteral("2030-08-31") : PlanText::NoLimit,
        };
        // SQLite placeholders are numbered from 1, hence f + 1.
        for (int f = 0; f < 9; ++f)
            bindText(db, stmt, f + 1, fields[f]);
        check(db, sqlite3_step(stmt));
        // Reset lets the same statement run again for the next row, whose binds then replace
        // these.
        check(db, sqlite3_reset(stmt));
    }
    // Finalized here because stmt is reused for the holiday insert.
    sqlite3_finalize(stmt);

    check(db, sqlite3_prepare_v2(db,
                                 "INSERT INTO tb_Holiday (HolidayName, Status, BeginDate, EndDate) "
                                 "VALUES (?, ?, ?, ?)",
                                 -1, &stmt, nullptr));
    // From 2031 on: none covers the day a benchmark runs, so a walk looks at every one.
    const QDate firstHoliday(2031, 1, 1);
    for (int h = 0; h < holidays; ++h) {
        // Begin dates wrap after 3000 days: h = 3000 starts on 2031-01-01 again.
        const QDate begin = firstHoliday.addDays(h % 3000);
        // Each holiday spans seven days, begin through begin + 6, and every odd h is disabled.
        const QString fields[] = {
            QStringLiteral("假期%1").arg(h + 1),
            PlanStatusText(h % 2 ? PlanStatus::Disabled : PlanStatus::Enabled),
            begin.toString(QStringLiteral("yyyy-MM-dd")),
            begin.addDays(6).toString(QStringLiteral("yyyy-MM-dd")),
        };
        for (int f = 0; f < 4; ++f)
            bindText(db, stmt, f + 1, fields[f]);
        check(db, sqlite3_step(stmt));
        check(db, sqlite3_reset(stmt));
    }
    sqlite3_finalize(stmt);
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    // Both statements are finalized by this point, so the close releases the file.
    sqlite3_close(db);
}
