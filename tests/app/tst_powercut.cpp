// The power fails while a once-only bell plays: the real program is killed (SIGKILL) in the
// middle of the bell and started again after the bell's catch-up window. The killed plan ends
// as "未播放" with one run-log row, and the daily bell due a few seconds after the new start
// plays and is logged: nothing left over from the cut holds the queue.
#include "PlanSchema.h"
#include "common/Mp3Fixtures.h"
#include "common/ProgramCopy.h"
#include "common/RunLog.h"
#include "common/TestDatabase.h"
#include "platform/SoundServer.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

QDateTime WholeSecond(const QDateTime &t)
{
    const QTime time = t.time();
    return QDateTime(t.date(), QTime(time.hour(), time.minute(), time.second()));
}

// Sleeps until the wall clock reaches t.
void WaitUntil(const QDateTime &t)
{
    const qint64 ms = QDateTime::currentDateTime().msecsTo(t);
    if (ms > 0)
        QTest::qWait(int(ms));
}

} // namespace

class TestPowerCut : public QObject
{
    Q_OBJECT

private slots:
    void killedMidBellThenStartedAgain_data();
    void killedMidBellThenStartedAgain();

private:
    void start(QProcess &program, const QString &exe, const QString &folder) const;
};

void TestPowerCut::start(QProcess &program, const QString &exe, const QString &folder) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Its folder has no Config.ini: no shutdown, no autorun. The sound server's cookie stays
    // where the user's configuration has it.
    env.insert(QStringLiteral("TMPDIR"), folder);
    // A notice of the bell the cut missed must not reach the real desktop.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + folder + QStringLiteral("/no-bus"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(exe, {});
}

void TestPowerCut::killedMidBellThenStartedAgain_data()
{
    QTest::addColumn<bool>("markedPlaying");
    QTest::addRow("left waiting, as the kill leaves it") << false;
    // What an earlier version or another tool may have stored.
    QTest::addRow("left marked playing") << true;
}

void TestPowerCut::killedMidBellThenStartedAgain()
{
    QFETCH(bool, markedPlaying);
    if (!SoundServerAnswers())
        QSKIP("no sound server (scripts/sound-server starts one)");
    const QDateTime t0 = WholeSecond(QDateTime::currentDateTime()).addSecs(1);
    if (t0.addSecs(60).date() != t0.date())
        QSKIP("the run would cross midnight");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path();
    const QString exe = CopyProgramInto(folder, QStringLiteral(QUELM_EXE));
    QVERIFY(!exe.isEmpty());
    const QString longBell = QDir(folder).filePath(QStringLiteral("long.mp3"));
    const QString shortBell = QDir(folder).filePath(QStringLiteral("short.mp3"));
    QVERIFY(MakeMp3(longBell, 30));
    QVERIFY(MakeMp3(shortBell, 1));

    // The once-only bell 4 s after the first start; the daily one 6 s after the second.
    const QDateTime onceAt = t0.addSecs(4);
    const QDateTime restartAt = onceAt.addSecs(7); // its catch-up window is over by then
    const QDateTime dailyAt = restartAt.addSecs(6);
    const QString db = QDir(folder).filePath(QStringLiteral("plan.dll"));
    ExecSql(db, QString::fromUtf8(kPlanSchemaSql));
    const auto time = [](const QDateTime &t) { return t.toString(QStringLiteral("HH:mm:ss")); };
    ExecSql(db, QStringLiteral(
                    "insert into tb_Plan (PlanType, Status, PlanName, PlayDate, "
                    "BeginTime, EndTime, MusicUrl, LimitBeginDate, LimitEndDate) values "
                    "('每天定时播放','已启用','早操','每天','%1','%2','%3','不限制','不限制'),"
                    "('一次性定时播放','已启用','停电','%4','%5','%6','%7','不限制','不限制')")
                    .arg(time(dailyAt), time(dailyAt.addSecs(30)), shortBell,
                         onceAt.toString(QStringLiteral("yyyy-MM-dd")), time(onceAt),
                         time(onceAt.addSecs(50)), longBell));
    const QString onceStatus = QStringLiteral("select Status from tb_Plan where PlanName='停电'");

    QProcess first;
    start(first, exe, folder);
    QVERIFY2(first.waitForStarted(10000), qPrintable(first.errorString()));
    // Queued at its second (its status is written then); it plays a 30 s file.
    QDeadlineTimer queued(onceAt.addSecs(5).toMSecsSinceEpoch()
                          - QDateTime::currentDateTime().toMSecsSinceEpoch());
    while (SqlColumnBeside(db, onceStatus) != QStringList{QStringLiteral("等待播放")}
           && !queued.hasExpired())
        QThread::msleep(50);
    QCOMPARE(SqlColumnBeside(db, onceStatus), QStringList{QStringLiteral("等待播放")});
    WaitUntil(onceAt.addMSecs(1500));
    QCOMPARE(first.state(), QProcess::Running);
    first.kill(); // SIGKILL: the power fails mid-bell
    QVERIFY(first.waitForFinished(5000));
    QCOMPARE(RunLog::CountBeside(db), 0);
    if (markedPlaying)
        ExecSql(db, QStringLiteral("update tb_Plan set Status='正在播放' where PlanName='停电'"));

    WaitUntil(restartAt);
    QProcess second;
    start(second, exe, folder);
    QVERIFY2(second.waitForStarted(10000), qPrintable(second.errorString()));
    const auto dailyLog = [&] {
        return RunLog::RowsBeside(db, QStringLiteral("Status"),
                                  QStringLiteral("PlanName='早操' and PlayDate='每天'"));
    };
    QDeadlineTimer played(dailyAt.addSecs(20).toMSecsSinceEpoch()
                          - QDateTime::currentDateTime().toMSecsSinceEpoch());
    while (dailyLog().isEmpty() && !played.hasExpired())
        QThread::msleep(100);
    QCOMPARE(second.state(), QProcess::Running);
    second.kill();
    QVERIFY(second.waitForFinished(5000));

    // The daily bell played to its end; the killed plan, cut off 1.5 s into its sound, ended
    // once, as cut off, stamped when it started.
    QCOMPARE(dailyLog(), QStringList{QStringLiteral("成功完成")});
    QCOMPARE(SqlColumnBeside(db, onceStatus), QStringList{QStringLiteral("播放中断")});
    QCOMPARE(RunLog::RowsBeside(db, QStringLiteral("Status || ' ' || BeginTime"),
                                QStringLiteral("PlanName='停电'")),
             QStringList{QStringLiteral("播放中断 ") + time(onceAt)});
    const QStringList stamp =
        RunLog::RowsBeside(db, QStringLiteral("CreateTime"), QStringLiteral("PlanName='停电'"));
    const QDateTime loggedAt =
        QDateTime::fromString(stamp.value(0), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY2(loggedAt >= onceAt && loggedAt < onceAt.addSecs(2), qPrintable(stamp.value(0)));
}

QTEST_GUILESS_MAIN(TestPowerCut)
#include "tst_powercut.moc"
