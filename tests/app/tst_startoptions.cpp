// "--help" and "--version" of the real program: printed in Chinese, exit 0, and nothing else
// happens: no window (there is no display here), no data folder, no single-instance lock.
#include "common/ProgramCopy.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class tst_startoptions : public QObject
{
    Q_OBJECT

private slots:
    void printsAndEnds_data();
    void printsAndEnds();
};

void tst_startoptions::printsAndEnds_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    const QString usage = QStringLiteral("用法：quelmChimedeck [选项]");
    const QString version = QStringLiteral("版本 %1").arg(QLatin1String(QUELM_VERSION));
    QTest::addRow("--help") << QStringList{"--help"} << usage;
    QTest::addRow("-h") << QStringList{"-h"} << usage;
    QTest::addRow("-help") << QStringList{"-help"} << usage;
    QTest::addRow("--version") << QStringList{"--version"} << version;
    QTest::addRow("-v") << QStringList{"-v"} << version;
    QTest::addRow("after Qt's own options") << QStringList{"-platform", "xcb", "--help"} << usage;
    QTest::addRow("help wins over version") << QStringList{"--version", "--help"} << usage;
}

void tst_startoptions::printsAndEnds()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);

    // A program folder of its own, writable: a normal start would keep its data right here.
    QTemporaryDir dir;
    const QString exe = CopyProgramInto(dir.path(), QStringLiteral(QUELM_EXE));
    QVERIFY(!exe.isEmpty());
    const QString xdgData = QDir(dir.path()).filePath(QStringLiteral("data"));
    // A running copy holds the folder: the options are answered all the same.
    TSingleInstance running(dir.path());
    QVERIFY(running.Acquire());
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name)); // a window could not open
    env.insert(QStringLiteral("XDG_DATA_HOME"), xdgData);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"),
               QDir(dir.path()).filePath(QStringLiteral("config")));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir.path());
    program.start(exe, arguments);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(out.contains(says), qPrintable(out));
    QVERIFY2(err.isEmpty(), qPrintable(err));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

QTEST_GUILESS_MAIN(tst_startoptions)
#include "tst_startoptions.moc"
