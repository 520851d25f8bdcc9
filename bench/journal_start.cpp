// A start with a long write journal (plan.dll.pending) beside plan.dll: how long from the
// journal's first use to the first scan pass, the longest the program's thread is held by the
// journal afterwards (each queue check, 333 ms apart), and how long until every kept row is in.
//
//   journal_start [megabytes=100]
//
// The journal is made by the program's own journal while another connection holds plan.dll.
#include "GHelper/AppFilePath.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/Sqlite/WriteJournal.h"
#include "common/TestDatabase.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "schedule/DuePlanScan.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <sqlite3.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    TestDatabase db;
    for (int i = 0; i < 200; ++i)
        db.AddPlan(QStringLiteral("一次性定时播放"), QStringLiteral("已启用"),
                   QStringLiteral("计划%1").arg(i), QStringLiteral("2026-12-21"),
                   QStringLiteral("09:00:00"), QStringLiteral("09:01:00"));
    {
        sqlite3 *other = nullptr;
        sqlite3_open_v2(db.DbPath().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const SqliteHelper::ScopedBusyTimeout noWait(0);
        TWriteJournal &journal = TWriteJournal::Instance();
        PlanFields row;
        row.PlanType = PlanKindText(PlanKind::Daily);
        row.PlayDate = QStringLiteral("每天");
        row.BeginTime = QStringLiteral("08:00:00");
        row.EndTime = QStringLiteral("08:01:00");
        row.MusicUrl =
            QStringLiteral("/home/operator/音乐/上课铃/").repeated(4) + QStringLiteral("铃.mp3");
        row.LimitBeginDate = row.LimitEndDate = QStringLiteral("不限制");
        const qint64 target = megabytes * 1024 * 1024;
        for (int n = 1; QFileInfo(journal.FilePath()).size() < target; ++n) {
            for (int k = 0; k < 20000; ++k) {
                row.PlanName = QStringLiteral("铃%1-%2").arg(n).arg(k);
                journal.AddLog(QStringLiteral("2026-12-14 08:00:00"), row,
                               QStringLiteral("成功完成"));
            }
            journal.Flush();
        }
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    const QString folder = db.Folder();
    const qint64 bytes = QFileInfo(TWriteJournal::Instance().FilePath()).size();
    const int rows = TWriteJournal::Instance().Pending();
    // The restart: a fresh journal for the folder, as in a new process.
    SetAppFolder(QString());
    TWriteJournal::Instance();
    SetAppFolder(folder);

    QElapsedTimer clock;
    clock.start();
    TWriteJournal &journal = TWriteJournal::Instance();
    journal.Flush(); // the window's start
    TMainLists lists;
    lists.SetupColumns();
    bool loaded = true;
    for (PlanKind kind : {PlanKind::Once, PlanKind::Daily, PlanKind::Weekly, PlanKind::Monthly})
        loaded = LoadPlanList(*lists.PlanList(PlanKindText(kind)), PlanKindText(kind)).Ok && loaded;
    loaded = LoadHolidayList(lists.vstHoliday).Ok && loaded;
    if (!loaded)
        qFatal("the lists do not load");
    TDuePlanScan scan(lists);
    scan.tmrCheckPlanTimer();
    const qint64 toFirstPass = clock.elapsed();

    qint64 longest = 0;
    int checks = 0;
    while (QFileInfo::exists(journal.FilePath()) && clock.elapsed() < 600000) {
        QThread::msleep(333);
        QElapsedTimer one;
        one.start();
        const auto wait = SqliteHelper::ScopedBusyTimeout::AtMost(TWriteJournal::BusyTimeoutMs);
        journal.RetryIfDue();
        longest = qMax(longest, one.elapsed());
        ++checks;
        if (qEnvironmentVariableIsSet("QUELM_VERBOSE"))
            std::printf("check %d: %lld ms, %d kept\n", checks, one.elapsed(), journal.Pending());
    }
    const QStringList written = db.Column(QStringLiteral("select count(*) from tb_Log"));
    std::printf("journal %.1f MB, %d rows\n", double(bytes) / 1048576.0, rows);
    std::printf("start to first pass: %lld ms\n", toFirstPass);
    std::printf("rows in plan.dll: %s after %lld ms (%d queue checks); longest check %lld ms\n",
                qPrintable(written.value(0)), clock.elapsed(), checks, longest);
    return 0;
}
