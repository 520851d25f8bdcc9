// The main window as the operator uses it: commands through its menus and dialogs,
// time from a fake clock, the power command and players faked.
#include "app/ufrmMain.h"
#include "common/ConfigIni.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeServices.h"
#include "common/RunLog.h"
#include "common/TestDatabase.h"
#include "common/WindowParts.h"
#include "editors/ufrmEditDay.h"
#include "lists/ListLoaders.h"
#include "schedule/Player.h"
#include "settings/ShutdownScheduler.h"
#include "settings/ufrmSetting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

namespace {

// Holds what one run of the program needs: a test database, fake dialogs, a fake clock, the faked
// services and the main window built from them. The members are built in declaration order, so the
// window comes last and is destroyed first, after the things it was given.
struct Program
{
    // The clock starts at the given moment; the other members are default-built before the body
    // runs.
    explicit Program(const QDateTime &start)
        : clock(start)
    {
        w.CreateOtherWindows();
        // Time moves only when the test says so: ticks are sent by hand.
        for (QTimer *t : {Part<QTimer>(w, "tmrDateTime"), Part<QTimer>(w, "tmrCheckPlan"),
                          Part<QTimer>(w, "tmrCheckPlaying"), Part<QTimer>(w, "tmrShutdown")})
            t->stop();
        // The timers are already stopped here, so no real timeout can fire while the window shows
        // and its events are processed.
        w.show();
    }
    // One simulated second: the timers' work in the order they would interleave.
    void Second()
    {
        // Each pass runs the plan check and then the playing check at the same clock time, and the
        // shutdown check follows once.
        for (int pass = 0; pass < 3; ++pass) {
            emit Part<QTimer>(w, "tmrCheckPlan")->timeout({});
            emit Part<QTimer>(w, "tmrCheckPlaying")->timeout({});
        }
        emit Part<QTimer>(w, "tmrShutdown")->timeout({});
        // Queued work from these timeouts runs now, while the clock still reads this second.
        QCoreApplication::processEvents();
        // The clock moves only after the work, so Second() called at T acts at T and leaves the
        // clock at T+1; started at 07:59:58, the third call acts at 08:00:00.
        clock.AdvanceSeconds(1);
    }

    // A music file that exists (the fake player does not read it).
    QString Music(const QString &name) const
    {
        // The file goes in the test database's folder, so it lives as long as that database.
        const QString path = db.Folder() + QLatin1Char('/') + name;
        QFile f(path);
        // The open is not checked. Only the file's presence matters; QFile closes it when f goes
        // out of scope at return.
        f.open(QIODevice::WriteOnly);
        f.write("ID3");
        return path;
    }

    TestDatabase db;
    FakeDialogs boxes;
    FakeClock clock;
    FakeServices fakes;
    // Declared last so that db, boxes, clock and fakes exist before the window's constructor runs.
    // After Take() has handed the services over, the tests still reach the fakes through
    // fakes.Player, Power and Volume.
    TfrmMain w{fakes.Take()};
};

// findText gives -1 for a missing entry, and setCurrentIndex(-1) leaves the combo with no
// selection.
void pick(QComboBox *combo, const QString &text)
{
    combo->setCurrentIndex(combo->findText(text));
}

} // namespace

// Each test builds its own Program, so no database, clock or window state carries from one test to
// the next.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    // One plan of each kind, from its stored row through the scan, the queue and the player to
    // its row in tb_Log and the log view: every column arrives as stored.
    void eachKindIsLoggedWithEveryColumn_data()
    {
        // Each row gives the plan kind and the three stored fields that differ by kind; name,
        // times and music are built in the test.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("playDate");
        QTest::addColumn<QString>("limitBegin");
        QTest::addColumn<QString>("limitEnd");
        // Monday 2026-12-14; each plan rings at 08:00:00 and may last until 08:01:00.
        QTest::addRow("once") << "一次性定时播放"
                              << "2026-12-14"
                              << "不限制"
                              << "不限制";
        // The range ended months before 2026-12-14, yet the row expects the bell to ring and be
        // logged with its range as stored.
        QTest::addRow("daily, with a range that is over") << "每天定时播放"
                                                          << "每天"
                                                          << "2026-07-01"
                                                          << "2026-08-31";
        // 2026-12-14 is a Monday, so 周一 matches the test's day.
        QTest::addRow("weekly") << "每周定时播放"
                                << "周一、三"
                                << "不限制"
                                << "不限制";
        // The range starts after the test's date, yet this row too expects a run and a log entry.
        QTest::addRow("monthly, with a range still ahead") << "每月定时播放"
                                                           << "每月 14 号"
                                                           << "2027-01-01"
                                                           << "2027-01-31";
    }
    void eachKindIsLoggedWithEveryColumn()
    {
        QFETCH(QString, kind);
        QFETCH(QString, playDate);
        QFETCH(QString, limitBegin);
        QFETCH(QString, limitEnd);
        // The quote in the name shows whether the text reaches tb_Plan, tb_Log and both views
        // unchanged.
        const QString name = QStringLiteral("铃 '%1'").arg(kind);

        // Two seconds before the bell: two Second() calls bring the clock to 08:00:00.
        Program p(QDateTime(QDate(2026, 12, 14), QTime(7, 59, 58)));
        // 3000 is the music's length, read by the window as three seconds.
        p.fakes.Player->SetNextLength(3000);
        const QString music = p.Music(QStringLiteral("铃 声.mp3"));
        const qint64 id =
            p.db.AddPlan(kind, QStringLiteral("已启用"), name, playDate, QStringLiteral("08:00:00"),
                         QStringLiteral("08:01:00"), music, limitBegin, limitEnd);
        // The plan was written straight into the database after the window started, so its list is
        // loaded again by hand.
        Required(LoadPlanList(*p.w.Lists.PlanList(kind), kind));
        // The stored fields after the log's time stamp and status, in tb_Log's column order.
        const QStringList planFields{kind,
                                     QStringLiteral("成功完成"),
                                     name,
                                     playDate,
                                     QStringLiteral("08:00:00"),
                                     QStringLiteral("08:01:00"),
                                     music,
                                     limitBegin,
                                     limitEnd};

        p.Second();
        p.Second();
        // At 07:59:58 and 07:59:59 nothing is due yet.
        QCOMPARE(p.w.Lists.vstPlaying.GetRowCount(), 0);
        p.Second(); // 08:00:00
        QCOMPARE(p.w.Lists.vstPlaying.GetRowCount(), 1);
        QStringList queued;
        for (int c = PlanCol::ID; c <= PlanCol::LimitEndDate; ++c)
            queued << p.w.Lists.vstPlaying.GetCell(c, 0);
        QStringList expectedQueued = QStringList{QString::number(id)} + planFields;
        // Index 2 is the status after ID and kind. The queue shows the running state while tb_Log
        // keeps 成功完成.
        expectedQueued[2] = QStringLiteral("正在播放");
        QCOMPARE(queued, expectedQueued);

        QString endedAt;
        // At most six simulated seconds, so the loop ends even if the item never leaves the queue.
        for (int s = 0; s < 6 && endedAt.isEmpty(); ++s) {
            p.Second();
            // The play-time check is called by hand after each second, at the clock's new time.
            p.w.Player->tmrMusicPlayTimeTimer();
            if (p.w.Lists.vstPlaying.GetRowCount() == 0)
                endedAt = p.clock.Now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        }
        QVERIFY2(!endedAt.isEmpty(), "the item did not end with its music");

        // Expected row: the end time, then kind, status and the stored fields in tb_Log's column
        // order.
        const QStringList expectedLog = QStringList{endedAt} + planFields;
        QCOMPARE(RunLog::Count(p.db.DbPath()), 1);
        QStringList logged;
        // Each column is read on its own; value(0) yields an empty string if tb_Log has no row.
        for (const char *column :
             {"CreateTime", "PlanType", "Status", "PlanName", "PlayDate", "BeginTime", "EndTime",
              "MusicUrl", "LimitBeginDate", "LimitEndDate"})
            logged << RunLog::Rows(p.db.DbPath(), QLatin1String(column)).value(0);
        QCOMPARE(logged, expectedLog);
        // The log view gets the row without a reload, with the same text as the table.
        QCOMPARE(p.w.Lists.vstLog.GetRowCount(), 1);
        QStringList shown;
        for (int c = LogCol::CreateTime; c <= LogCol::LimitEndDate; ++c)
            shown << p.w.Lists.vstLog.GetCell(c, 0);
        QCOMPARE(shown, expectedLog);

        // Only a once-only plan carries its outcome in tb_Plan; the others stay enabled.
        QCOMPARE(p.db.Column(QStringLiteral("select Status from tb_Plan where ID=%1").arg(id)),
                 QStringList{kind == QStringLiteral("一次性定时播放") ? QStringLiteral("成功完成")
                                                                      : QStringLiteral("已启用")});
        // No error box or message box was raised on the whole path.
        QVERIFY(p.boxes.Errors.isEmpty());
        QVERIFY(p.boxes.Messages.isEmpty());
    }

    void dailyPlanAddedInItsEditorPlaysAndIsLogged()
    {
        // Five seconds before 08:00:00: the loop of five Second() calls ends with the clock there.
        Program p(QDateTime(QDate(2026, 12, 14), QTime(7, 59, 55)));
        p.fakes.Player->SetNextLength(3000);

        // 添加 on the daily list's menu opens the daily editor in add mode.
        Part<QAction>(p.w, "mniAddDay")->trigger();
        TfrmEditDay *editor = Part<TfrmEditDay>(p.w, "frmEditDay");
        QVERIFY(editor->isVisible());
        // The OK button's text marks add mode.
        QCOMPARE(editor->btnOK->text(), QStringLiteral("添加"));
        editor->edtPlanName->setText(QStringLiteral("上课铃"));
        editor->edtMusicUrl->setText(p.Music(QStringLiteral("bell.mp3")));
        // Only hours and the end minute are picked; the begin time still comes out as 08:00:00, so
        // begin minute and second stay at 00.
        pick(editor->cbbBeginHour, "08");
        pick(editor->cbbEndHour, "08");
        pick(editor->cbbEndMinute, "01");
        QTest::mouseClick(editor->btnOK, Qt::LeftButton);
        QCOMPARE(p.w.Lists.vstDay.GetRowCount(), 1);
        // Column 6 of the daily list holds the begin time.
        QCOMPARE(p.w.Lists.vstDay.GetCell(6, 0), QStringLiteral("08:00:00"));

        for (int s = 0; s < 5; ++s)
            p.Second();
        QCOMPARE(p.w.Lists.vstPlaying.GetRowCount(), 0);
        p.Second(); // 08:00:00
        QCOMPARE(p.w.Lists.vstPlaying.GetRowCount(), 1);
        QCOMPARE(p.w.Lists.vstPlaying.GetCell(3, 0), QStringLiteral("正在播放"));
        // The remaining-plan label shows the plan's end time, and the total-time label shows the
        // 3000 ms length as 00:00:03.
        QCOMPARE(Part<QLabel>(p.w, "lblRemainingPlan")->text(), QStringLiteral("08:01:00"));
        QCOMPARE(Part<QLabel>(p.w, "lblAllTime")->text(), QStringLiteral("00:00:03"));
        QVERIFY(Part<QToolButton>(p.w, "btnPause")->isEnabled());
        QVERIFY(!Part<QToolButton>(p.w, "btnPlay")->isEnabled());

        // The countdown: three seconds of music, ended at the tick after it reads 00:00:00.
        for (int s = 0; s < 5 && p.w.Lists.vstPlaying.GetRowCount() > 0; ++s) {
            p.Second();
            p.w.Player->tmrMusicPlayTimeTimer();
        }
        QCOMPARE(p.w.Lists.vstPlaying.GetRowCount(), 0);
        QCOMPARE(p.w.Lists.vstLog.GetRowCount(), 1);
        // In the log view, column 4 is the status and column 5 the plan name.
        QCOMPARE(p.w.Lists.vstLog.GetCell(4, 0), QStringLiteral("成功完成"));
        QCOMPARE(p.w.Lists.vstLog.GetCell(5, 0), QStringLiteral("上课铃"));
        QCOMPARE(Part<QLabel>(p.w, "lblAllTime")->text(), QStringLiteral("00:00:00"));
        // Nothing left to resume or restart.
        QVERIFY(!Part<QToolButton>(p.w, "btnPlay")->isEnabled());
        QVERIFY(!Part<QToolButton>(p.w, "btnPause")->isEnabled());
        QVERIFY(!Part<QToolButton>(p.w, "btnStop")->isEnabled());
        QVERIFY(p.boxes.Errors.isEmpty());
    }

    void shutdownSlotSavedInTheSettingsDialogFiresOnce()
    {
        // Two seconds before the 17:30:00 slots.
        Program p(QDateTime(QDate(2026, 12, 14), QTime(17, 29, 58)));
        Part<QPushButton>(p.w, "btnSetting")->click();
        TfrmSetting *settings = Part<TfrmSetting>(p.w, "frmSetting");
        QVERIFY(settings->isVisible());
        // Shutdown slot 1 and restart slot 0 are set to the same minute, to see that both fire in
        // one tick.
        settings->chkShutdown[1]->setChecked(true);
        settings->tpShutdown[1]->setTime(QTime(17, 30, 0));
        settings->chkRestart[0]->setChecked(true);
        settings->tpRestart[0]->setTime(QTime(17, 30, 0));
        settings->btnSave->click();
        // The saved-message shows the fake clock's time, not the wall clock's.
        QCOMPARE(settings->lblMsg->text(), QStringLiteral("提示: 17:29:58 设置保存成功！"));

        // No to both questions: each command is followed by its abort.
        p.boxes.Answers = {false, false};
        p.Second();
        p.Second();
        QVERIFY(p.fakes.Power->Runs.isEmpty());
        p.Second(); // 17:30:00
        // The shutdown runs before the restart, and each No answer is followed by its abort.
        QCOMPARE(p.fakes.Power->Runs, (QStringList{"shutdown", "abort", "restart", "abort"}));
        QCOMPARE(p.boxes.Questions, (QStringList{TShutdownScheduler::ShutdownQuestion,
                                                 TShutdownScheduler::RestartQuestion}));
        // One more second at 17:30:01 adds no runs, so each slot fires only once.
        p.Second();
        QCOMPARE(p.fakes.Power->Runs.size(), 4);
    }

    void refusedShutdownIsShownAndLogged()
    {
        Program p(QDateTime(QDate(2026, 12, 14), QTime(17, 29, 59)));
        // The settings file is written directly and then re-read, without the settings dialog.
        QVERIFY(ConfigIni::Write(p.db.Folder(), "[Main]\nShutdown1=-1\nShutTime1=17:30:00\n"
                                                "Restart1=-1\nRestTime1=17:30:01\n"));
        p.w.LoadShutdownSettings();
        // The fake power command fails every command with this text.
        p.fakes.Power->RefuseWith = QStringLiteral("系统没有 logind");
        // Yes to the shutdown question keeps it from being aborted; No to the restart asks for its
        // abort.
        p.boxes.Answers = {true, false};
        p.Second();
        p.Second(); // 17:30:00: the shutdown, refused; Yes to the question
        QCOMPARE(p.fakes.Power->Runs, QStringList{"shutdown"});
        QVERIFY2(p.w.statusBar()->currentMessage().contains(
                     QStringLiteral("定时关机未能执行：系统没有 logind")),
                 qPrintable(p.w.statusBar()->currentMessage()));
        QCOMPARE(RunLog::Rows(p.db.DbPath()), QStringList{"关机失败 定时关机"});
        // PlanType stays empty (the double bar), PlayDate and BeginTime hold the slot's date and
        // time, and MusicUrl carries the refusal reason.
        QCOMPARE(RunLog::Rows(p.db.DbPath(),
                              QStringLiteral("CreateTime || '|' || PlanType || '|' || PlayDate || "
                                             "'|' || BeginTime || '|' || MusicUrl")),
                 QStringList{"2026-12-14 17:30:00||2026-12-14|17:30:00|系统没有 logind"});
        // The run log on the window shows it at once, in red.
        QCOMPARE(p.w.Lists.vstLog.GetRowCount(), 1);
        QCOMPARE(p.w.Lists.vstLog.GetCell(4, 0), QStringLiteral("关机失败"));
        QCOMPARE(p.w.Lists.vstLog.GetCell(5, 0), QStringLiteral("定时关机"));
        // Column 4, the status cell, is drawn in pure red.
        QCOMPARE(p.w.Lists.vstLog.Model()
                     ->data(p.w.Lists.vstLog.Model()->index(0, 4), Qt::ForegroundRole)
                     .value<QBrush>()
                     .color(),
                 QColor(255, 0, 0));

        // 17:30:01: the restart, refused too, and No: its cancel is refused as well.
        p.Second();
        // The restart is refused too; No then asks for an abort, which is also refused, so three
        // failures are logged.
        QCOMPARE(p.fakes.Power->Runs, (QStringList{"shutdown", "restart", "abort"}));
        QCOMPARE(RunLog::Rows(p.db.DbPath()),
                 (QStringList{"关机失败 定时关机", "重启失败 定时重启", "取消失败 定时重启"}));
        QVERIFY2(p.w.statusBar()->currentMessage().contains(
                     QStringLiteral("未能取消定时重启，电脑可能仍会重启：系统没有 logind")),
                 qPrintable(p.w.statusBar()->currentMessage()));
        // All three failures reach the window's log view.
        QCOMPARE(p.w.Lists.vstLog.GetRowCount(), 3);
        QVERIFY(p.boxes.Errors.isEmpty());
    }

    void acceptedShutdownSaysNothing()
    {
        Program p(QDateTime(QDate(2026, 12, 14), QTime(17, 29, 59)));
        // Only a shutdown slot is set, at 17:30:00, one second after the start.
        QVERIFY(ConfigIni::Write(p.db.Folder(), "[Main]\nShutdown1=-1\nShutTime1=17:30:00\n"));
        p.w.LoadShutdownSettings();
        // No, so the shutdown is followed by its abort; both succeed.
        p.boxes.Answers = {false};
        p.Second();
        p.Second();
        QCOMPARE(p.fakes.Power->Runs, (QStringList{"shutdown", "abort"}));
        // Pending events run first, so any queued log write or status message would show up in the
        // checks below.
        QCoreApplication::processEvents();
        QCOMPARE(RunLog::Count(p.db.DbPath()), 0);
        QVERIFY(!p.w.statusBar()->currentMessage().contains(QStringLiteral("定时关机")));
    }

    void volumeChangedElsewhereMovesTheBars()
    {
        Program p(QDateTime(QDate(2026, 12, 14), QTime(9, 0, 0)));
        QSlider *left = Part<QSlider>(p.w, "trckbrLeft");
        QSlider *right = Part<QSlider>(p.w, "trckbrRight");
        // The bars start at full scale, 255.
        QCOMPARE(left->value(), 255);
        // Followed from the start, once the volume could be read.
        QVERIFY(p.fakes.Volume->Following);

        // The desktop's mixer: the bars follow, and moving them by code writes nothing back.
        p.fakes.Volume->ChangeElsewhere(0x40008000u);
        // The value packs right in the high 16 bits and left in the low 16, and each bar shows its
        // channel's high byte: 0x4000 gives right 0x40, 0x8000 gives left 0x80.
        QCOMPARE(left->value(), 0x80);
        QCOMPARE(right->value(), 0x40);
        // The stored value is unchanged, so the bars moving by code wrote nothing back.
        QCOMPARE(p.fakes.Volume->Value, 0x40008000u);

        // A bar the operator holds stays under his hand; the other one follows.
        left->setSliderDown(true);
        p.fakes.Volume->ChangeElsewhere(0x20001000u);
        // 0x20001000 would give left 0x10, but the held bar stays at 0x80; the right bar takes
        // 0x20.
        QCOMPARE(left->value(), 0x80);
        QCOMPARE(right->value(), 0x20);
        left->setSliderDown(false);

        // The server goes away: the bars are disabled with the reason and looked for again;
        // back, they are followed again.
        p.fakes.Volume->LoseServer();
        QVERIFY(!left->isEnabled());
        QCOMPARE(right->toolTip(), QStringLiteral("no server"));
        // The retry timer runs while the server is lost.
        QVERIFY(Part<QTimer>(p.w, "tmrVolumeRetry")->isActive());
        p.fakes.Volume->IsAvailable = true;
        emit Part<QTimer>(p.w, "tmrVolumeRetry")->timeout({});
        QVERIFY(left->isEnabled());
        QVERIFY(p.fakes.Volume->Following);
        // Once the server is found, the retry timer is stopped.
        QVERIFY(!Part<QTimer>(p.w, "tmrVolumeRetry")->isActive());
        p.fakes.Volume->ChangeElsewhere(0xFF00FF00u);
        // 0xFF00 in each half gives 255 on both bars.
        QCOMPARE(left->value(), 255);
        QCOMPARE(right->value(), 255);
    }

    void volumeBarsFollowTheSoundServer()
    {
        Program p(QDateTime(QDate(2026, 12, 14), QTime(9, 0, 0)));
        QVERIFY(Part<QSlider>(p.w, "trckbrLeft")->isEnabled());
        QCOMPARE(Part<QSlider>(p.w, "trckbrLeft")->value(), 255);

        // The server goes away: the bars are disabled with the reason and looked for again.
        p.fakes.Volume->IsAvailable = false;
        // A retry tick while the server is missing disables the bars.
        emit Part<QTimer>(p.w, "tmrVolumeRetry")->timeout({});
        QVERIFY(!Part<QSlider>(p.w, "trckbrLeft")->isEnabled());
        QCOMPARE(Part<QSlider>(p.w, "trckbrRight")->toolTip(), QStringLiteral("no server"));
        QVERIFY(Part<QTimer>(p.w, "tmrVolumeRetry")->isActive());

        // It comes back: the bars show its volume and work again.
        p.fakes.Volume->IsAvailable = true;
        p.fakes.Volume->Value = 0x80004000; // right half, left a quarter
        // The retry tick reads 0x80004000: right 0x80, left 0x40.
        emit Part<QTimer>(p.w, "tmrVolumeRetry")->timeout({});
        QVERIFY(Part<QSlider>(p.w, "trckbrLeft")->isEnabled());
        QCOMPARE(Part<QSlider>(p.w, "trckbrLeft")->value(), 0x40);
        QCOMPARE(Part<QSlider>(p.w, "trckbrRight")->value(), 0x80);
        QCOMPARE(Part<QSlider>(p.w, "trckbrLeft")->toolTip(), QStringLiteral("调整左声道"));
        QVERIFY(!Part<QTimer>(p.w, "tmrVolumeRetry")->isActive());
        Part<QSlider>(p.w, "trckbrLeft")->setValue(255);
        // Setting the left bar to 255 writes 0xFF00 into the low half and keeps the right half,
        // giving 0x8000FF00.
        QCOMPARE(p.fakes.Volume->Value, 0x8000FF00u);
    }

    void stoppingAWaitingOnceOnlyPlanLogsItAndLeavesThePlayingOne()
    {
        // Left waiting by a start a moment ago: within the catch-up window, queued again.
        Program p(QDateTime(QDate(2026, 12, 14), QTime(9, 0, 3)));
        const QString once = QStringLiteral("一次性定时播放");
        const QString music = p.Music(QStringLiteral("anthem.mp3"));
        p.db.AddPlan(once, "等待播放", "first", "2026-12-14", "09:00:00", "10:00:00", music);
        p.db.AddPlan(once, "等待播放", "second", "2026-12-14", "09:00:01", "10:00:00", music);
        // 600000 ms, ten minutes, so the first item is still playing throughout the test.
        p.fakes.Player->SetNextLength(600000);
        // The waiting plans are put back in the queue, and the first starts on the next tick.
        Required(p.w.LoadPlayQueue());
        p.Second();
        QCOMPARE(p.w.Lists.vstPlaying.GetCell(3, 0), QStringLiteral("正在播放"));

        // Row 1 is the second plan, still waiting behind the one playing.
        p.w.Lists.vstPlaying.SetFocusedRow(1);
        Part<QAction>(p.w, "mniStopThisPlan")->trigger();
        QCOMPARE(p.w.Lists.vstPlaying.GetRowCount(), 1);
        // The playing item stays in the queue as the only row.
        QCOMPARE(p.w.Lists.vstPlaying.GetCell(4, 0), QStringLiteral("first"));
        QCOMPARE(p.w.Lists.vstLog.GetCell(4, 0), QStringLiteral("用户终止播放"));
        // The stopped once-only plan's own row in tb_Plan takes the same status as its log entry.
        QCOMPARE(p.db.Column("select Status from tb_Plan where PlanName='second'"),
                 QStringList{"用户终止播放"});
        // Playback went on, so pause stays enabled.
        QVERIFY(Part<QToolButton>(p.w, "btnPause")->isEnabled());
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
