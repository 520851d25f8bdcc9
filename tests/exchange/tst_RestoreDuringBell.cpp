// A bell falls due while a large database is being restored: the scan and the real player on
// the test sound server keep running beside the restore's check and copy.
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "common/FakeDialogs.h"
#include "common/Mp3Fixtures.h"
#include "common/RunLog.h"
#include "common/TestDatabase.h"
#include "exchange/DatabaseBackup.h"
#include "exchange/ExchangeCommands.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"
#include "platform/Clock.h"
#include "platform/GstMediaPlayer.h"
#include "platform/SoundServer.h"
#include "schedule/DuePlanScan.h"
#include "schedule/Player.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <optional>

class tst_RestoreDuringBell : public QObject
{
    Q_OBJECT

private slots:
    void bellDueDuringRestoreSoundsOnItsSecond();
};

// Restores a backup holding two million log rows while the real scan and player run on their
// timers. It then checks that the bell began less than a second after its due second, that this
// happened before the restore reached the blocker, and that exactly one log row for it exists
// across the live database and the .bak copy.
void tst_RestoreDuringBell::bellDueDuringRestoreSoundsOnItsSecond()
{
    // The player plays through the test sound server, so with none answering, PlayingStarted could
    // never come.
    if (!SoundServerAnswers())
        QSKIP("no sound server answers (start scripts/sound-server)");
    FakeDialogs dialogs;
    TestDatabase db;
    const QString music = QDir(db.Folder()).filePath(QStringLiteral("铃.mp3"));
    QVERIFY(MakeMp3(music, 1));
    const QString chosen = QDir(db.Folder()).filePath(QStringLiteral("大.dll"));
    // The chosen backup holds the three tables, with tb_Log filled by a recursive count from 1 to
    // 2,000,000, so its check and copy outlast the wait for the bell.
    ExecSql(chosen,
            QStringLiteral(
                "create table tb_Plan(ID integer primary key autoincrement, PlanType, Status, "
                "PlanName, PlayDate, BeginTime, EndTime, MusicUrl, LimitBeginDate, "
                "LimitEndDate);"
                "create table tb_Holiday(ID integer primary key autoincrement, HolidayName, "
                "Status, BeginDate, EndDate);"
                "create table tb_Log(ID integer primary key autoincrement, CreateTime, PlanType, "
                "Status, PlanName, PlayDate, BeginTime, EndTime, MusicUrl, LimitBeginDate, "
                "LimitEndDate);"
                "insert into tb_Log(CreateTime,PlanType,Status,PlanName,PlayDate,BeginTime,"
                "EndTime,MusicUrl,LimitBeginDate,LimitEndDate) with recursive n(i) as "
                "(select 1 union all select i + 1 from n where i < 2000000) select "
                "'2026-01-01 08:00:00','每天定时播放','成功完成','上课铃 ' || i,'每天',"
                "'08:00:00','08:01:00','/home/user/音乐/铃声/上课铃-' || i || '.mp3',"
                "'不限制','不限制' from n"));

    // The scan and the player wired as the main window wires them.
    TMainLists lists;
    lists.SetupColumns();
    TGstMediaPlayer mp, preview;
    TDuePlanScan scan{lists};
    TPlayer player{lists, mp, preview};
    // Both timers are precise because the bell is held to within a second; the scan timer is
    // single-shot and is rearmed from its own handler with the delay the scan reports.
    QTimer tmrCheckPlan, tmrCheckPlaying;
    tmrCheckPlan.setTimerType(Qt::PreciseTimer);
    tmrCheckPlaying.setTimerType(Qt::PreciseTimer);
    tmrCheckPlan.setSingleShot(true);
    tmrCheckPlaying.setInterval(333);
    QObject::connect(&tmrCheckPlaying, &QTimer::timeout, &player, &TPlayer::tmrCheckPlayingTimer);
    // The next pass is armed before this one runs, so its delay is measured from the start of this
    // pass.
    QObject::connect(&tmrCheckPlan, &QTimer::timeout, &scan, [&] {
        tmrCheckPlan.start(scan.MsUntilNextPass());
        scan.tmrCheckPlanTimer();
    });
    // Queuing a plan wakes the player at once instead of leaving it to wait up to 333 ms for its
    // next poll.
    QObject::connect(&scan, &TDuePlanScan::PlansQueued, &player, &TPlayer::tmrCheckPlayingTimer);

    // A daily bell two whole seconds ahead: the check and copy of the large file take longer.
    const QDateTime now = Clock::CurrentDateTime();
    // The current time is cut to its whole second and two seconds added: at 10:15:07.640 the bell
    // falls due at 10:15:09.000, 1.36 s ahead.
    const QDateTime due =
        QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()))
            .addSecs(2);
    const QString name = QStringLiteral("恢复时的铃");
    db.AddPlan(PlanKindText(PlanKind::Daily), PlanStatusText(PlanStatus::Enabled), name,
               QStringLiteral("每天"), due.time().toString(PlanText::TimeFormat),
               due.addSecs(60).time().toString(PlanText::TimeFormat), music);
    // The plan is loaded into the day list before the timers start, since the scan reads its plans
    // from that list.
    Required(LoadPlanList(lists.vstDay, PlanKindText(PlanKind::Daily)));
    // Stays empty unless the player really starts playing.
    std::optional<QDateTime> sounded;
    QObject::connect(&mp, &TMediaPlayer::PlayingStarted, &mp,
                     [&] { sounded = Clock::CurrentDateTime(); });
    tmrCheckPlan.start(scan.MsUntilNextPass());
    tmrCheckPlaying.start();

    // The fake dialogs hand back the built file as the chosen one and answer yes when asked.
    dialogs.Files.push_back(chosen);
    dialogs.Answers.push_back(true);
    std::optional<bool> replaced;
    QDateTime askedAt, reloadedAt;
    const QDateTime started = Clock::CurrentDateTime();
    // Asked right after the question: when the built file came back and was accepted.
    const auto blocker = [&] {
        askedAt = Clock::CurrentDateTime();
        return QString();
    };
    // Three callbacks: the blocker, a time stamp taken when the restored database is reloaded, and
    // the final result.
    RestoreDatabaseCommand(
        blocker, [&] { reloadedAt = Clock::CurrentDateTime(); },
        [&](bool done) { replaced = done; });
    // Waits at most two minutes; the wait spins the event loop, so the scan and player timers keep
    // firing throughout.
    QTRY_VERIFY_WITH_TIMEOUT(replaced.has_value(), 120000);
    QVERIFY2(*replaced, qPrintable(dialogs.Errors.join(u'\n')));
    // The item (1 s) ends and its log row is written.
    QTRY_VERIFY_WITH_TIMEOUT(sounded && lists.vstPlaying.GetRowCount() == 0, 10000);

    // Positive when the bell started after its due second.
    const qint64 late = due.msecsTo(*sounded);
    qInfo("restore started %lld ms before the bell's second; the file came back %lld ms after "
          "it; the bell sounded %lld ms after its second; swap to reload %lld ms",
          static_cast<long long>(started.msecsTo(due)),
          static_cast<long long>(due.msecsTo(askedAt)), static_cast<long long>(late),
          static_cast<long long>(askedAt.msecsTo(reloadedAt)));
    // Shows that the bell sounded while the restore was still checking and copying, not after it
    // finished.
    QVERIFY2(*sounded < askedAt, "the bell did not fall due during the check and copy");
    QVERIFY2(late >= 0 && late < 1000, qPrintable(QString::number(late)));
    // Its row is in the database in use when it ended: the old one (now plan.dll.bak) or the
    // restored one, once.
    const QString named = QStringLiteral("PlanName = ") + SqliteHelper::Quoted(name);
    // Exactly one row in total means the row was neither lost in the swap nor written into both
    // files.
    QCOMPARE(RunLog::Count(db.DbPath(), named)
                 + RunLog::Count(DatabaseBackup::BakPath(db.DbPath()), named),
             1);
    // Stops playback so nothing keeps sounding after the test.
    player.btnStopClick();
}

QTEST_GUILESS_MAIN(tst_RestoreDuringBell)
#include "tst_RestoreDuringBell.moc"
