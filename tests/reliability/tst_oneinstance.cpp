// The real program started twice from one folder: the second start steps back at once and the
// first keeps running; a copy killed outright does not keep later starts out.
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestOneInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secondStartStepsBackAndAKilledCopyIsTakenOver();
    void cleanupTestCase();

private:
    void start(QProcess &program) const;
    bool answers() const;

    QTemporaryDir FDir;
    QString FExe;
    QString FServerName;
};

void TestOneInstance::initTestCase()
{
    // A copy of its own, so its plan.dll and its lock live in a folder of the test.
    QVERIFY(FDir.isValid());
    const QString folder = QFileInfo(FDir.path()).canonicalFilePath();
    FExe = QDir(folder).filePath(QStringLiteral("quelmChimedeck"));
    QVERIFY(QFile::copy(QStringLiteral(QUELM_EXE), FExe));
    QVERIFY(QFile::setPermissions(FExe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    FServerName = TSingleInstance(folder).ServerName();
}

void TestOneInstance::cleanupTestCase() {}

void TestOneInstance::start(QProcess &program) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Its folder has no Config.ini, so it neither shuts down nor touches autorun; should it
    // ever write one, the user's own autostart folder stays out of reach.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"),
               QDir(FDir.path()).filePath(QStringLiteral("config")));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(FDir.path());
    program.start(FExe, {});
}

// True when a running copy listens for later starts.
bool TestOneInstance::answers() const
{
    return TSingleInstance::Answers(FServerName, 200);
}

void TestOneInstance::secondStartStepsBackAndAKilledCopyIsTakenOver()
{
    QProcess first;
    start(first);
    QVERIFY2(first.waitForStarted(5000), qPrintable(first.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(answers(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(FDir.path()).filePath(QStringLiteral("plan.dll"))),
                             15000);

    // The second start ends by itself, successfully, and the first goes on.
    QProcess second;
    start(second);
    QVERIFY2(second.waitForFinished(15000), "the second start kept running");
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // It says why it ended, where whoever started it looks.
    const QString said = QString::fromLocal8Bit(second.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("已在运行")), qPrintable(said));
    QTest::qWait(300);
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(answers());

    // Killed outright, the first leaves its lock file; the next start takes it over and runs.
    first.kill();
    QVERIFY(first.waitForFinished(5000));
    QVERIFY(QFile::exists(QDir(FDir.path()).filePath(QStringLiteral("quelmChimedeck.lock"))));
    QProcess third;
    start(third);
    QVERIFY(third.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(answers(), 15000);
    QTest::qWait(300);
    QVERIFY2(third.state() == QProcess::Running, third.readAllStandardError().constData());

    // And it is the one copy now: a further start steps back again.
    QProcess fourth;
    start(fourth);
    QVERIFY(fourth.waitForFinished(15000));
    QCOMPARE(fourth.exitCode(), 0);
    QCOMPARE(third.state(), QProcess::Running);
    third.kill();
    QVERIFY(third.waitForFinished(5000));
}

QTEST_GUILESS_MAIN(TestOneInstance)
#include "tst_oneinstance.moc"
