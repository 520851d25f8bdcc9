// The real program started twice from one folder: the second start steps back at once and the
// first keeps running; a copy killed outright does not keep later starts out. The same for
// starts from other environments (no $USER, another $HOME, no runtime folder, a symlink), with
// sockets squatted by other processes, and for starts in the same moment, through a helper
// that takes the folder's place exactly as the program does.
#include "common/ProgramCopy.h"
#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

class TestSecondStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secondStartStepsBackAndAKilledCopyIsTakenOver();
    void secondStartFromAnyEnvironmentIsKeptOut_data();
    void secondStartFromAnyEnvironmentIsKeptOut();
    void squattedSocketsKeepNoStartOut_data();
    void squattedSocketsKeepNoStartOut();
    void startsInTheSameMomentRunOneCopy();
    void killedCopysLockAndSocketAreTakenOver();
    void startWithoutDisplayAnswersAndEnds_data();
    void startWithoutDisplayAnswersAndEnds();
    void cleanupTestCase();

private:
    void start(QProcess &program, const QProcessEnvironment &env) const;
    void start(QProcess &program) const
    {
        start(program, QProcessEnvironment::systemEnvironment());
    }
    bool answers() const;
    // Starts the helper on folder from workDir; the caller reads what it says.
    std::unique_ptr<QProcess> holder(const QString &folder, const QProcessEnvironment &env,
                                     const QString &workDir = {}) const;

    QTemporaryDir FDir;
    QString FExe;
    QString FServerName;
    QString FRun; // a private runtime folder, as a session has
};

namespace {

// The first line the process says, without its line end; empty when it says none in time.
QString firstLine(QProcess &p, int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!p.canReadLine() && !deadline.hasExpired())
        if (!p.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))
            && p.state() != QProcess::Running)
            break;
    return QString::fromLocal8Bit(p.readLine()).trimmed();
}

// Ends a helper that runs (its standard input closes) or has ended.
void finish(QProcess &p)
{
    p.closeWriteChannel();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

QString lockHash(const QByteArray &key)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
}

} // namespace

void TestSecondStart::initTestCase()
{
    // A copy of its own, so its plan.dll and its lock live in a folder of the test.
    QVERIFY(FDir.isValid());
    // Every start here and this test itself share one private runtime folder, as the programs
    // of one session do.
    FRun = QDir(FDir.path()).filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(FRun));
    QVERIFY(QFile::setPermissions(FRun, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FRun));
    const QString folder = QFileInfo(FDir.path()).canonicalFilePath();
    FExe = CopyProgramInto(folder, QStringLiteral(QUELM_EXE));
    QVERIFY(!FExe.isEmpty());
    FServerName = TSingleInstance(folder).ServerName();
}

void TestSecondStart::cleanupTestCase() {}

void TestSecondStart::start(QProcess &program, const QProcessEnvironment &base) const
{
    QProcessEnvironment env = base;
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
bool TestSecondStart::answers() const
{
    return TSingleInstance::Answers(FServerName, 200);
}

void TestSecondStart::secondStartStepsBackAndAKilledCopyIsTakenOver()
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

    // Started from cron or a stripped launcher, or by a session with another home: the same.
    const QList<std::pair<const char *, QString>> others = {
        {"USER", QString()},
        {"USER", QStringLiteral("someone")},
        {"HOME", QDir(FDir.path()).filePath(QStringLiteral("elsewhere"))},
        {"XDG_RUNTIME_DIR", QString()}};
    for (const auto &[name, value] : others) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (value.isNull())
            env.remove(QString::fromLatin1(name));
        else
            env.insert(QString::fromLatin1(name), value);
        QProcess other;
        start(other, env);
        QVERIFY2(other.waitForFinished(15000), name);
        QCOMPARE(other.exitCode(), 0);
        QVERIFY2(QString::fromLocal8Bit(other.readAllStandardError())
                     .contains(QStringLiteral("已在运行")),
                 name);
    }
    QCOMPARE(first.state(), QProcess::Running);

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

std::unique_ptr<QProcess> TestSecondStart::holder(const QString &folder,
                                                  const QProcessEnvironment &env,
                                                  const QString &workDir) const
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(workDir.isEmpty() ? FDir.path() : workDir);
    p->start(QStringLiteral(INSTANCEHOLDER), {folder});
    return p;
}

void TestSecondStart::secondStartFromAnyEnvironmentIsKeptOut_data()
{
    QTest::addColumn<QString>("how");  // what the second start does differently
    QTest::addColumn<bool>("keptOut"); // the second start ends
    QTest::addColumn<bool>("raised");  // and brings the first one's window forward

    QTest::addRow("the same environment") << "same" << true << true;
    QTest::addRow("no USER (cron, a stripped launcher)") << "no USER" << true << true;
    QTest::addRow("another USER") << "other USER" << true << true;
    QTest::addRow("another HOME") << "other HOME" << true << true;
    QTest::addRow("an empty environment") << "empty" << true << false;
    // The first listens in its runtime folder, which the second does not know.
    QTest::addRow("XDG_RUNTIME_DIR unset") << "no XDG_RUNTIME_DIR" << true << false;
    QTest::addRow("neither has XDG_RUNTIME_DIR") << "neither XDG_RUNTIME_DIR" << true << true;
    QTest::addRow("a runtime folder others may enter is not used")
        << "public XDG_RUNTIME_DIR" << true << true;
    QTest::addRow("the folder through a symlink") << "symlink" << true << true;
    QTest::addRow("another working folder, the folder relative") << "relative" << true << true;
    QTest::addRow("another data folder") << "other folder" << false << false;
}

void TestSecondStart::secondStartFromAnyEnvironmentIsKeptOut()
{
    QFETCH(QString, how);
    QFETCH(bool, keptOut);
    QFETCH(bool, raised);

    QTemporaryDir scratch;
    const QString folder = QDir(scratch.path()).filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(folder));
    QProcessEnvironment firstEnv = QProcessEnvironment::systemEnvironment();
    firstEnv.insert(QStringLiteral("USER"), QStringLiteral("operator"));
    firstEnv.insert(QStringLiteral("HOME"), scratch.path());
    QProcessEnvironment secondEnv = firstEnv;
    QString secondFolder = folder;
    QString secondWorkDir;
    const QString publicRun = QDir(scratch.path()).filePath(QStringLiteral("public-run"));
    if (how == QLatin1String("no USER")) {
        secondEnv.remove(QStringLiteral("USER"));
        secondEnv.remove(QStringLiteral("LOGNAME"));
    } else if (how == QLatin1String("other USER")) {
        secondEnv.insert(QStringLiteral("USER"), QStringLiteral("someone"));
    } else if (how == QLatin1String("other HOME")) {
        secondEnv.insert(QStringLiteral("HOME"), QDir::tempPath());
    } else if (how == QLatin1String("empty")) {
        secondEnv = QProcessEnvironment();
    } else if (how == QLatin1String("no XDG_RUNTIME_DIR")) {
        secondEnv.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    } else if (how == QLatin1String("neither XDG_RUNTIME_DIR")) {
        firstEnv.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        secondEnv.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    } else if (how == QLatin1String("public XDG_RUNTIME_DIR")) {
        QVERIFY(QDir().mkpath(publicRun));
        QVERIFY(QFile::setPermissions(publicRun, QFile::ReadOwner | QFile::WriteOwner
                                                     | QFile::ExeOwner | QFile::ReadOther
                                                     | QFile::ExeOther));
        firstEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), publicRun);
        secondEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), publicRun);
    } else if (how == QLatin1String("symlink")) {
        secondFolder = QDir(scratch.path()).filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(folder, secondFolder));
    } else if (how == QLatin1String("relative")) {
        secondWorkDir = scratch.path();
        secondFolder = QStringLiteral("./data/../data");
    } else if (how == QLatin1String("other folder")) {
        secondFolder = QDir(scratch.path()).filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(secondFolder));
    }

    const auto first = holder(folder, firstEnv);
    const QString said = firstLine(*first);
    QVERIFY2(said.startsWith(QStringLiteral("running ")), qPrintable(said));
    if (how == QLatin1String("public XDG_RUNTIME_DIR")) {
        QVERIFY(QDir(publicRun).isEmpty());
    }

    const auto second = holder(secondFolder, secondEnv, secondWorkDir);
    const QString answer = firstLine(*second);
    if (!keptOut) {
        QVERIFY2(answer.startsWith(QStringLiteral("running ")), qPrintable(answer));
        finish(*second);
        finish(*first);
        return;
    }
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitCode(), 3);
    QCOMPARE(answer, raised ? QStringLiteral("kept out raised") : QStringLiteral("kept out"));
    if (raised)
        QCOMPARE(firstLine(*first, 5000), QStringLiteral("activated"));
    QCOMPARE(first->state(), QProcess::Running);
    finish(*first);
    QCOMPARE(first->exitCode(), 0);
}

void TestSecondStart::squattedSocketsKeepNoStartOut_data()
{
    QTest::addColumn<QString>("squat");
    QTest::addRow("another process listens on the old abstract name") << "abstract";
    QTest::addRow("another process listens at the socket's path") << "live socket";
    QTest::addRow("a socket file nobody listens on") << "dead socket";
    QTest::addRow("a plain file at the socket's path") << "file";
}

void TestSecondStart::squattedSocketsKeepNoStartOut()
{
    QFETCH(QString, squat);
    QTemporaryDir scratch;
    const QString folder = QFileInfo(scratch.path()).canonicalFilePath();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("USER"), QStringLiteral("operator"));
    const QString path = TSingleInstance(folder).ServerName();
    QVERIFY2(path.startsWith(FRun + u'/'), qPrintable(path));

    QLocalServer squatter;
    int deadFd = -1;
    if (squat == QLatin1String("abstract")) {
        // The name copies used to listen on; anyone could take it first.
        squatter.setSocketOptions(QLocalServer::AbstractNamespaceOption);
        QVERIFY(squatter.listen(QStringLiteral("quelmChimedeck-")
                                + lockHash((folder + "|operator").toUtf8())));
    } else if (squat == QLatin1String("live socket")) {
        QVERIFY(squatter.listen(path));
    } else if (squat == QLatin1String("dead socket")) {
        deadFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        QCOMPARE(::bind(deadFd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(deadFd); // the file stays, nobody behind it
        QVERIFY(QFileInfo::exists(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a socket");
    }

    const auto first = holder(folder, env);
    const QString said = firstLine(*first);
    QCOMPARE(said, QStringLiteral("running ") + path);
    // Its own socket took the path: the next start reaches it.
    const auto second = holder(folder, env);
    QCOMPARE(firstLine(*second), QStringLiteral("kept out raised"));
    QCOMPARE(firstLine(*first, 5000), QStringLiteral("activated"));
    finish(*second);
    finish(*first);
}

void TestSecondStart::startsInTheSameMomentRunOneCopy()
{
    QTemporaryDir scratch;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (int round = 0; round < 6; ++round) {
        // A new folder each round, and in some an odd entry where the lock goes: the starts
        // replace it together.
        const QString folder = QDir(scratch.path()).filePath(QStringLiteral("r%1").arg(round));
        QVERIFY(QDir().mkpath(folder));
        if (round % 3 == 1)
            QVERIFY(QDir(folder).mkpath(TSingleInstance::LockFileName + QStringLiteral("/inner")));
        else if (round % 3 == 2)
            QVERIFY(QFile::link(QStringLiteral("/nonexistent"),
                                QDir(folder).filePath(TSingleInstance::LockFileName)));
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < 3; ++i)
            starts.push_back(holder(folder, env));
        int running = 0;
        QStringList said;
        for (auto &p : starts) {
            const QString line = firstLine(*p);
            said << line;
            running += line.startsWith(QStringLiteral("running ")) ? 1 : 0;
        }
        for (auto &p : starts)
            finish(*p);
        QVERIFY2(running == 1, qPrintable(said.join(QStringLiteral(" | "))));
    }
}

void TestSecondStart::killedCopysLockAndSocketAreTakenOver()
{
    QTemporaryDir scratch;
    const QString folder = QFileInfo(scratch.path()).canonicalFilePath();
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const auto killed = holder(folder, env);
    const QString said = firstLine(*killed);
    QVERIFY2(said.startsWith(QStringLiteral("running ")), qPrintable(said));
    const QString socket = said.mid(8);
    killed->kill(); // SIGKILL: the lock file and the socket file stay behind
    QVERIFY(killed->waitForFinished(5000));
    QVERIFY(QFileInfo::exists(QDir(folder).filePath(TSingleInstance::LockFileName)));
    QVERIFY(QFileInfo::exists(socket));

    const auto next = holder(folder, env);
    QCOMPARE(firstLine(*next), said);
    const auto third = holder(folder, env);
    QCOMPARE(firstLine(*third), QStringLiteral("kept out raised"));
    QCOMPARE(firstLine(*next, 5000), QStringLiteral("activated"));
    finish(*third);
    finish(*next);
}

void TestSecondStart::startWithoutDisplayAnswersAndEnds_data()
{
    QTest::addColumn<bool>("copyRuns");
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM of the second start; null: unset
    QTest::addColumn<QString>("display");  // its DISPLAY; null: unset
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");

    const QString keptOut = QStringLiteral("已在运行");
    const QString cannot = QStringLiteral("无法启动");
    QTest::addRow("from cron, a copy runs") << true << QString() << QString() << 0 << keptOut;
    QTest::addRow("over ssh asking for X, a copy runs")
        << true << QStringLiteral("xcb") << QString() << 0 << keptOut;
    QTest::addRow("from cron, no copy runs") << false << QString() << QString() << 1 << cannot;
    QTest::addRow("asking for X, no copy runs")
        << false << QStringLiteral("xcb") << QString() << 1 << cannot;
    QTest::addRow("a display nobody serves, no copy runs")
        << false << QStringLiteral("xcb") << QStringLiteral(":97") << 1 << cannot;
}

// Qt aborts (a core dump, exit 134) when it cannot reach a display; the start must answer
// whether a copy runs without one.
void TestSecondStart::startWithoutDisplayAnswersAndEnds()
{
    QFETCH(bool, copyRuns);
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(int, exitCode);
    QFETCH(QString, said);

    QTemporaryDir scratch;
    const QString folder = QFileInfo(scratch.path()).canonicalFilePath();
    const QString exe = CopyProgramInto(folder, QStringLiteral(QUELM_EXE));
    QVERIFY(!exe.isEmpty());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(folder).filePath(QStringLiteral("config")));
    QProcess first;
    if (copyRuns) {
        QProcessEnvironment firstEnv = env;
        firstEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        first.setProcessEnvironment(firstEnv);
        first.start(exe, {});
        QVERIFY2(first.waitForStarted(5000), qPrintable(first.errorString()));
        const QString server = TSingleInstance(folder).ServerName();
        QTRY_VERIFY_WITH_TIMEOUT(TSingleInstance::Answers(server, 200), 15000);
    }

    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    if (!platform.isNull())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isNull())
        env.insert(QStringLiteral("DISPLAY"), display);
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(exe, {});
    QVERIFY2(second.waitForFinished(15000), "the start without a display kept running");
    const QString text = QString::fromLocal8Bit(second.readAllStandardError());
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QVERIFY2(second.exitCode() == exitCode, qPrintable(text));
    QVERIFY2(text.contains(said), qPrintable(text));
    if (copyRuns) {
        QVERIFY2(text.contains(QStringLiteral("提到前面")), qPrintable(text));
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        QVERIFY(first.waitForFinished(5000));
    }
}

QTEST_GUILESS_MAIN(TestSecondStart)
#include "tst_secondstart.moc"
