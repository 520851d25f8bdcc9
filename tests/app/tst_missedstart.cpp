// The real program started after bells of today went by unplayed: each enabled plan that would
// have played gets one "未播放" row, a disabled one and one held back by its limit range none,
// and a second start records nothing again. (A limit range is the time a plan rests.) With no
// tray (offscreen has none) the desktop's notice service is told once, here python3-dbusmock's
// daemon on a private session bus.
#include "PlanSchema.h"
#include "common/ProgramCopy.h"
#include "common/RunLog.h"
#include "common/TestDatabase.h"
#include "platform/MockNotifications.h"
#include "platform/PrivateBus.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>

namespace {

// Runs the program in the folder for at least atLeastMs and until the run log has `rows` rows,
// the watch mark is written after them and `also` holds (20 s at most), then kills it. Its
// session bus is `session`, or none.
void RunUntil(const QString &exe, const QString &folder, const QString &db, int rows, int atLeastMs,
              const QString &session, const std::function<bool()> &also)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), folder);
    // No system bus: the program must never hold the real PC's sleep off. No session bus: its
    // notice of the missed bells must not reach the real desktop.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + folder + QStringLiteral("/no-bus"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               session.isEmpty() ? QStringLiteral("unix:path=") + folder + QStringLiteral("/no-bus")
                                 : session);
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(exe, {});
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
    QDeadlineTimer least(atLeastMs);
    QDeadlineTimer most(20000);
    const QString mark = db + QStringLiteral(".watched");
    while (!most.hasExpired()
           && (!least.hasExpired() || RunLog::CountBeside(db) < rows || !QFile::exists(mark)
               || !also()))
        QThread::msleep(100);
    // Said in full when the program ended early, so a rare early end can be told apart.
    QVERIFY2(program.state() == QProcess::Running,
             qPrintable(QStringLiteral("the program ended (%1): %2")
                            .arg(program.exitCode())
                            .arg(QString::fromLocal8Bit(program.readAllStandardError()))));
    program.kill();
    QVERIFY(program.waitForFinished(5000));
}

} // namespace

class TestMissedStart : public QObject
{
    Q_OBJECT

private slots:
    void bellsBeforeTheStartAreRecordedOnce();
};

void TestMissedStart::bellsBeforeTheStartAreRecordedOnce()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime earliest = now.addSecs(-2 * 3600 - 60);
    if (earliest.date() != now.date() || now.addSecs(120).date() != now.date())
        QSKIP("the plans of this run would fall on another day");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path();
    const QString exe = CopyProgramInto(folder, QStringLiteral(QUELM_EXE));
    QVERIFY(!exe.isEmpty());
    const QString db = QDir(folder).filePath(QStringLiteral("plan.dll"));
    ExecSql(db, QString::fromUtf8(kPlanSchemaSql));

    const auto time = [](const QDateTime &t) { return t.toString(QStringLiteral("HH:mm:ss")); };
    const auto date = [](const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
    const QDate today = now.date();
    const QString row = QStringLiteral("('每天定时播放','%1','%2','每天','%3','23:59:59',"
                                       "'/tmp/none.mp3','%4','%5')");
    ExecSql(db, QStringLiteral("insert into tb_Plan (PlanType, Status, PlanName, PlayDate, "
                               "BeginTime, EndTime, MusicUrl, LimitBeginDate, LimitEndDate) "
                               "values ")
                    + QStringList{
                        row.arg("已启用", "早铃", time(now.addSecs(-2 * 3600)), "不限制",
                                "不限制"),
                        row.arg("已禁用", "停用", time(now.addSecs(-3600)), "不限制", "不限制"),
                        row.arg("已启用", "限期", time(now.addSecs(-1800)),
                                date(today.addDays(-1)), date(today.addDays(1))),
                        row.arg("已启用", "课间", time(now.addSecs(-600)), "不限制", "不限制"),
                    }.join(QLatin1Char(',')));

    // The session bus leads to the mock only: the real desktop never sees these notices.
    PrivateBus bus;
    const bool daemon = PrivateBus::HasDbusMock();
    if (daemon) {
        QVERIFY(bus.Start());
        QVERIFY(
            bus.StartTemplate(QStringLiteral("notification_daemon"), MockNotifications::Service));
    }
    const QString session = daemon ? bus.Address() : QString();
    const auto notices = [&] {
        return daemon ? MockNotifications::Notices(bus.Bus()) : QStringList();
    };
    const QStringList notice =
        daemon ? QStringList{QStringLiteral("Quelm定时播放音乐软件 V1.2|0|quelmChimedeck|"
                                            "Quelm定时播放音乐软件 V1.2|今天有 2 个计划未播放||"
                                            "desktop-entry=s:org.quelm.chimedeck,urgency=y:1|-1")}
               : QStringList();

    RunUntil(exe, folder, db, 2, 0, session, [&] { return !notices().isEmpty() || !daemon; });
    const auto rows = [&] {
        return RunLog::RowsBeside(db,
                                  QStringLiteral("PlanName || ' ' || BeginTime || ' ' || Status"),
                                  {}, QStringLiteral("BeginTime"));
    };
    const QStringList expected{QStringLiteral("早铃 %1 未播放").arg(time(now.addSecs(-2 * 3600))),
                               QStringLiteral("课间 %1 未播放").arg(time(now.addSecs(-600)))};
    QCOMPARE(rows().join(u'/'), expected.join(u'/'));
    QVERIFY(QFile::exists(db + QStringLiteral(".watched")));
    QCOMPARE(notices(), notice);

    // Started again: the watch mark and the log both say these are recorded, and no notice
    // comes again.
    RunUntil(exe, folder, db, 2, 3000, session, [] { return true; });
    QCOMPARE(rows().join(u'/'), expected.join(u'/'));
    QCOMPARE(notices(), notice);
}

QTEST_GUILESS_MAIN(TestMissedStart)
#include "tst_missedstart.moc"
