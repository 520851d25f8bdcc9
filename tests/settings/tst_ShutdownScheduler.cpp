/*
 * Drives TShutdownScheduler with a Config.ini written into a per-test folder, a fake clock, and
 * TRecorder, which stands in for both the power command and the dialogs. Each test loads the
 * settings, calls Check at a chosen time and compares the ordered list of runs and questions that
 * TRecorder logged. TRecorder answers each Run through a queued call, so command results reach the
 * scheduler only when the event loop turns. Tests that watch Refused must therefore wait after
 * Check. The data-driven check covers which flags and time texts fire, and the other tests cover
 * load order, reloading, firing once per second and refusal reporting.
 */
#include "GHelper/Dialogs.h"
#include "common/ConfigIni.h"
#include "common/FakeClock.h"
#include "common/TestDatabase.h"
#include "settings/ShutdownScheduler.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <deque>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The exact shutdown question text. AskYesNo compares against it to log the short form "ask
// shutdown", so any change to the scheduler's wording shows up as "ask " followed by the full
// text.
const QString ShutdownQuestion =
    u"您设置了【定时关机】功能\r\r电脑将在【一分钟内关闭】\r\r如须取消这次关机操作，请选择【否】 "_s;
// The restart counterpart, logged as "ask restart" only on an exact match.
const QString RestartQuestion =
    u"您设置了【定时重启】功能\r\r电脑将在【一分钟内重启】\r\r如须取消这次重启操作，请选择【否】 "_s;

// Commands and questions in the order they happen; questions are answered from a script, and
// each command from the event loop: accepted, unless its action is in Refuse.
class TRecorder final : public TPowerCommand, public IDialogs
{
public:
    // Installed through SetDialogs for the recorder's lifetime and removed in the destructor, so
    // each test's questions and boxes reach its own recorder.
    TRecorder() { SetDialogs(this); }
    ~TRecorder() override { SetDialogs(nullptr); }

    // Logs the run at once but emits Answered only from the event loop. Any action that is neither
    // Shutdown nor Restart is logged as an abort. refused is taken now and captured by value, so
    // later changes to Refuse cannot alter this answer.
    void Run(TPowerAction action) override
    {
        Events << (action == TPowerAction::Shutdown  ? u"run shutdown"_s
                   : action == TPowerAction::Restart ? u"run restart"_s
                                                     : u"run abort"_s);
        const bool refused = Refuse.contains(action);
        QMetaObject::invokeMethod(
            this,
            [this, action, refused] {
                // A refused action reports failure with a fixed reason text, which later appears
                // in the expected log rows; an accepted one reports success with a null message.
                emit Answered(action, !refused, refused ? u"系统拒绝了请求"_s : QString());
            },
            Qt::QueuedConnection);
    }
    // Logs the question first, then runs WhileAsking to mimic timer ticks that arrive while a
    // question is open, and only then takes the next scripted answer.
    bool AskYesNo(const QString &text) override
    {
        Events << (text == ShutdownQuestion  ? u"ask shutdown"_s
                   : text == RestartQuestion ? u"ask restart"_s
                                             : u"ask "_s + text);
        if (WhileAsking)
            WhileAsking();
        // An exhausted script answers No, which is why rows with no answers still end with an
        // abort when something fires.
        if (Answers.empty())
            return false;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    // All three box kinds log the same prefix, so the log shows that a box appeared but not which
    // kind.
    void ShowMessage(const QString &text) override { Events << u"box "_s + text; }
    void ShowInfo(const QString &text) override { Events << u"box "_s + text; }
    void ShowError(const QString &text) override { Events << u"box "_s + text; }

    QStringList Events;
    // Matched by action alone, so listing Abort refuses every abort, whichever kind it cancels.
    QList<TPowerAction> Refuse;
    // Consumed front to back, one entry per question.
    std::deque<bool> Answers;
    // Called inside AskYesNo before the answer is popped; when null, nothing extra runs.
    std::function<void()> WhileAsking;
};

} // namespace

class tst_ShutdownScheduler : public QObject
{
    Q_OBJECT

private:
    // Recreated in init and destroyed in cleanup, so no Config.ini carries over from one test to
    // the next.
    std::unique_ptr<TestDatabase> FDb;

private slots:
    void init() { FDb = std::make_unique<TestDatabase>(false); }
    void cleanup() { FDb.reset(); }

    void check_data();
    void check();
    void nothingFiresBeforeTheFirstLoad();
    void reloadSeesTheNewTimes();
    void oneSecondFiresOnceButEveryDay();
    void refusalIsReportedWithItsLogRow_data();
    void refusalIsReportedWithItsLogRow();
};

void tst_ShutdownScheduler::check_data()
{
    QTest::addColumn<QByteArray>("config"); // null: no Config.ini
    QTest::addColumn<QTime>("clock");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("events");

    const QTime eight(8, 0);
    // The command runs before the question is asked, and answering No sends an abort afterwards;
    // Yes adds nothing.
    const QStringList shutdownNo{"run shutdown", "ask shutdown", "run abort"};
    const QStringList shutdownYes{"run shutdown", "ask shutdown"};

    QTest::addRow("switched-off slot never fires")
        << QByteArray("[Main]\nShutdown1=0\nShutTime1=08:00:00\nRestart1=0\nRestTime1=08:00:00\n")
        << eight << QList<bool>{} << QStringList{};
    QTest::addRow("on, answered No: abort")
        << QByteArray("[Main]\nShutdown1=-1\nShutTime1=08:00:00\n") << eight << QList<bool>{false}
        << shutdownNo;
    QTest::addRow("on, answered Yes: no abort")
        << QByteArray("[Main]\nShutdown1=-1\nShutTime1=08:00:00\n") << eight << QList<bool>{true}
        << shutdownYes;
    // A flag of 1 turns a slot on just as -1 does, and slot 3 works on its own without slots 1 and
    // 2.
    QTest::addRow("slot 3 written as 1") << QByteArray("[Main]\nShutdown3=1\nShutTime3=08:00:00\n")
                                         << eight << QList<bool>{true} << shutdownYes;
    // Firing needs the exact second: at 08:00:01 an 08:00:00 slot stays silent.
    QTest::addRow("another second") << QByteArray("[Main]\nShutdown1=-1\nShutTime1=08:00:00\n")
                                    << QTime(8, 0, 1) << QList<bool>{} << QStringList{};
    // Two slots with the same time give one run and one question, not two.
    QTest::addRow("two shutdown slots, one time: once")
        << QByteArray(
               "[Main]\nShutdown1=-1\nShutTime1=08:00:00\nShutdown2=-1\nShutTime2=08:00:00\n")
        << eight << QList<bool>{false} << shutdownNo;
    // In the same second the shutdown is handled before the restart, each with its own question:
    // No aborts the shutdown, and Yes lets the restart stand.
    QTest::addRow("shutdown and restart at one time: shutdown first")
        << QByteArray("[Main]\nShutdown2=-1\nShutTime2=22:30:00\nRestart3=-1\nRestTime3=22:30:00\n")
        << QTime(22, 30) << QList<bool>{false, true}
        << QStringList{"run shutdown", "ask shutdown", "run abort", "run restart", "ask restart"};
    QTest::addRow("restart, answered No")
        << QByteArray("[Main]\nRestart1=-1\nRestTime1=12:00:00\n") << QTime(12, 0)
        << QList<bool>{false} << QStringList{"run restart", "ask restart", "run abort"};
    // A missing time key reads as 00:00:00, whereas an empty value (two rows down) never fires.
    QTest::addRow("absent time key fires at midnight")
        << QByteArray("[Main]\nShutdown1=-1\n") << QTime(0, 0) << QList<bool>{true} << shutdownYes;
    QTest::addRow("absent time key, not midnight")
        << QByteArray("[Main]\nShutdown1=-1\n") << eight << QList<bool>{} << QStringList{};
    QTest::addRow("empty time never fires") << QByteArray("[Main]\nShutdown1=-1\nShutTime1=\n")
                                            << QTime(0, 0) << QList<bool>{} << QStringList{};
    QTest::addRow("8:00:00 is 08:00:00") << QByteArray("[Main]\nShutdown1=-1\nShutTime1=8:00:00\n")
                                         << eight << QList<bool>{true} << shutdownYes;
    // An out-of-range hour is not read as midnight.
    QTest::addRow("unreadable time never fires, not even at midnight")
        << QByteArray("[Main]\nShutdown1=-1\nShutTime1=25:00:00\n") << QTime(0, 0) << QList<bool>{}
        << QStringList{};
    QTest::addRow("no Config.ini: all off")
        << QByteArray() << QTime(0, 0) << QList<bool>{} << QStringList{};
}

void tst_ShutdownScheduler::check()
{
    QFETCH(QByteArray, config);
    QFETCH(QTime, clock);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, events);

    // Only a null config skips writing, leaving the folder without Config.ini.
    if (!config.isNull())
        QVERIFY(ConfigIni::Write(FDb->Folder(), config));
    // The clock is fixed before the scheduler exists, so both load and Check see the row's time.
    FakeClock fakeClock(QDateTime(QDate(2015, 3, 18), clock));
    TRecorder recorder;
    recorder.Answers.assign(answers.begin(), answers.end());
    TShutdownScheduler scheduler(recorder);
    scheduler.LoadShutdownSettings();
    // Run and AskYesNo log synchronously, so the events are complete when Check returns even
    // though the answers are still queued.
    scheduler.Check();
    QCOMPARE(recorder.Events, events);
}

// The file arms 08:00:00 at that very second, yet Check before any LoadShutdownSettings fires
// nothing.
void tst_ShutdownScheduler::nothingFiresBeforeTheFirstLoad()
{
    QVERIFY(ConfigIni::Write(FDb->Folder(), "[Main]\nShutdown1=-1\nShutTime1=08:00:00\n"));
    FakeClock clock(QDateTime(QDate(2015, 3, 18), QTime(8, 0)));
    TRecorder recorder;
    TShutdownScheduler scheduler(recorder);
    scheduler.Check();
    QCOMPARE(recorder.Events, QStringList{});
}

void tst_ShutdownScheduler::reloadSeesTheNewTimes()
{
    // The loaded texts are kept exactly as stored, also ones that are no time at all.
    QVERIFY(ConfigIni::Write(FDb->Folder(), "[Main]\nShutdown1=-1\nShutTime1=08:00:00\n"));
    FakeClock clock(QDateTime(QDate(2015, 3, 18), QTime(9, 0)));
    TRecorder recorder;
    TShutdownScheduler scheduler(recorder);
    scheduler.LoadShutdownSettings();
    QCOMPARE(scheduler.ShutTime(0), u"08:00:00"_s);
    // Indexes are zero-based: ShutTime(1) is slot 2, absent from the file, and reports 00:00:00.
    QCOMPARE(scheduler.ShutTime(1), u"00:00:00"_s);

    QVERIFY(ConfigIni::Write(
        FDb->Folder(),
        "[Main]\nShutdown1=-1\nShutTime1=25:00:00\nRestart2=-1\nRestTime2=09:00:00\n"));
    // At 09:00 the new file arms restart 2, but the scheduler still holds the old 08:00:00
    // shutdown.
    scheduler.Check();
    QCOMPARE(recorder.Events, QStringList{}); // a changed file takes effect only after a load
    scheduler.LoadShutdownSettings();
    QCOMPARE(scheduler.ShutTime(0), u"25:00:00"_s);
    QVERIFY(scheduler.Restart(1));
    scheduler.Check();
    // The kept 25:00:00 text never fires, so only the restart runs; the empty answer script makes
    // it No, hence the abort.
    QCOMPARE(recorder.Events, (QStringList{"run restart", "ask restart", "run abort"}));
}

void tst_ShutdownScheduler::oneSecondFiresOnceButEveryDay()
{
    QVERIFY(ConfigIni::Write(FDb->Folder(), "[Main]\nShutdown1=-1\nShutTime1=08:00:00\n"));
    FakeClock clock(QDateTime(QDate(2015, 3, 18), QTime(8, 0)));
    TRecorder recorder;
    TShutdownScheduler scheduler(recorder);
    scheduler.LoadShutdownSettings();

    // Ticks keep coming while the question waits; one of them may fall in the same second.
    recorder.WhileAsking = [&] { scheduler.Check(); };
    // The nested Check inside AskYesNo falls in the same second and must not start a second run.
    scheduler.Check();
    recorder.WhileAsking = nullptr;
    // 900 ms later it is still the 08:00:00 second, so there is no second run.
    clock.AdvanceMs(900);
    scheduler.Check();
    QCOMPARE(recorder.Events, (QStringList{"run shutdown", "ask shutdown", "run abort"}));

    recorder.Events.clear();
    // The same time on the next day fires again, so firing once applies to a second of a given
    // day, not to a time of day.
    clock.Set(QDate(2015, 3, 19), QTime(8, 0));
    scheduler.Check();
    QCOMPARE(recorder.Events, (QStringList{"run shutdown", "ask shutdown", "run abort"}));
}

void tst_ShutdownScheduler::refusalIsReportedWithItsLogRow_data()
{
    using A = TPowerCommand::TPowerAction;
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QList<A>>("refuse");
    // Each Refused as "message | PlanName PlayDate BeginTime MusicUrl | status".
    QTest::addColumn<QStringList>("refusals");

    const QByteArray shutdown("[Main]\nShutdown1=-1\nShutTime1=08:00:00\n");
    const QByteArray restart("[Main]\nRestart2=-1\nRestTime2=08:00:00\n");
    const QByteArray both("[Main]\nShutdown1=-1\nShutTime1=08:00:00\nRestart2=-1\n"
                          "RestTime2=08:00:00\n");
    // The expected PlayDate, BeginTime and MusicUrl parts of every row. BeginTime is the firing
    // second, although the clock has moved on by the time the answers arrive; MusicUrl carries the
    // refusal reason.
    const QString day = u"2015-03-18 08:00:00 系统拒绝了请求"_s;
    // With every command accepted nothing is emitted, including for the abort sent after No.
    QTest::addRow("accepted: nothing said")
        << both << QList<bool>{false, true} << QList<A>{} << QStringList{};
    QTest::addRow("shutdown refused")
        << shutdown << QList<bool>{true} << QList<A>{A::Shutdown}
        << QStringList{u"定时关机未能执行：系统拒绝了请求 | 定时关机 "_s + day + u" | 关机失败"_s};
    QTest::addRow("restart refused")
        << restart << QList<bool>{true} << QList<A>{A::Restart}
        << QStringList{u"定时重启未能执行：系统拒绝了请求 | 定时重启 "_s + day + u" | 重启失败"_s};
    // Answering No sends an abort; only that abort is refused, so only the cancel is reported.
    QTest::addRow("shutdown's cancel refused")
        << shutdown << QList<bool>{false} << QList<A>{A::Abort}
        << QStringList{u"未能取消定时关机，电脑可能仍会关闭：系统拒绝了请求 | 定时关机 "_s + day
                       + u" | 取消失败"_s};
    QTest::addRow("restart's cancel refused")
        << restart << QList<bool>{false} << QList<A>{A::Abort}
        << QStringList{u"未能取消定时重启，电脑可能仍会重启：系统拒绝了请求 | 定时重启 "_s + day
                       + u" | 取消失败"_s};
    // Reported in command order: the shutdown, its cancel, the restart, its cancel. A single Abort
    // entry refuses both cancels, yet each is reported under the kind that sent it.
    QTest::addRow("both in one second, all refused, each cancel with its own kind")
        << both << QList<bool>{false, false} << QList<A>{A::Shutdown, A::Restart, A::Abort}
        << QStringList{u"定时关机未能执行：系统拒绝了请求 | 定时关机 "_s + day + u" | 关机失败"_s,
                       u"未能取消定时关机，电脑可能仍会关闭：系统拒绝了请求 | 定时关机 "_s + day
                           + u" | 取消失败"_s,
                       u"定时重启未能执行：系统拒绝了请求 | 定时重启 "_s + day + u" | 重启失败"_s,
                       u"未能取消定时重启，电脑可能仍会重启：系统拒绝了请求 | 定时重启 "_s + day
                           + u" | 取消失败"_s};
}

void tst_ShutdownScheduler::refusalIsReportedWithItsLogRow()
{
    using A = TPowerCommand::TPowerAction;
    QFETCH(QByteArray, config);
    QFETCH(QList<bool>, answers);
    QFETCH(QList<A>, refuse);
    QFETCH(QStringList, refusals);

    QVERIFY(ConfigIni::Write(FDb->Folder(), config));
    FakeClock clock(QDateTime(QDate(2015, 3, 18), QTime(8, 0)));
    TRecorder recorder;
    // Set before anything runs, because Run reads Refuse at call time.
    recorder.Refuse = refuse;
    recorder.Answers.assign(answers.begin(), answers.end());
    TShutdownScheduler scheduler(recorder);
    QStringList said;
    connect(&scheduler, &TShutdownScheduler::Refused, this,
            [&](const QString &message, const PlanFields &row, PlanStatus status) {
                said << u"%1 | %2 %3 %4 %5 | %6"_s.arg(message, row.PlanName, row.PlayDate,
                                                       row.BeginTime, row.MusicUrl,
                                                       PlanStatusText(status));
                // Not a plan: no kind, no ID, nothing that a missed-bell check could match.
                QVERIFY(row.PlanType.isEmpty());
                QVERIFY(row.ID.isEmpty());
            });
    // Loading after the connect ensures no Refused can be missed.
    scheduler.LoadShutdownSettings();
    scheduler.Check();
    // The answers come from the event loop, after the questions; the clock has moved on.
    QCOMPARE(said, QStringList{});
    // Moving the clock shows that the row keeps the firing time rather than the time of the
    // answer.
    clock.AdvanceSeconds(3);
    // QTRY_COMPARE spins the event loop until the queued answers have been delivered.
    QTRY_COMPARE(said, refusals);
    // Waiting longer and comparing again shows that no duplicate or late Refused follows.
    QTest::qWait(50);
    QCOMPARE(said, refusals);
}

// All questions and boxes go through TRecorder, so no widget is needed and a core application
// suffices.
QTEST_GUILESS_MAIN(tst_ShutdownScheduler)
#include "tst_ShutdownScheduler.moc"
