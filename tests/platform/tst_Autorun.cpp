/*
 * Tests the TAutorun made by CreateSystemAutorun(), which writes and removes a desktop entry in
 * the XDG autostart folder. Before each test, init() makes a fresh temporary folder, points
 * XDG_CONFIG_HOME at its "config" and HOME at its "home" subfolder, and then builds the autorun
 * object. initTestCase() saves both variables and cleanupTestCase() puts them back. The tests read
 * the written entry back as raw lines and compare its keys. Where gio or desktop-file-validate is
 * installed, they also launch or validate the entry; where it is not, those tests are skipped.
 */
#include "platform/Autorun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The XDG autostart entry, written into temporary folders only: every test points
// XDG_CONFIG_HOME and HOME at a fresh temporary folder.
class tst_Autorun : public QObject
{
    Q_OBJECT

private:
    // This path follows the XDG_CONFIG_HOME that init() sets. defaultFolderIsInHome builds its own
    // path under HOME instead.
    QString AutostartFolder() const { return FDir->path() + u"/config/autostart"_s; }
    QString EntryPath() const { return AutostartFolder() + u"/quelmChimedeck.desktop"_s; }
    // An entry that cannot be opened reads as an empty array, so every key of a missing entry
    // comes back null.
    static QByteArray Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The value of one key of the entry; a null text when the key is missing.
    QString Value(const QByteArray &key) const
    {
        // The key must be followed directly by "=", so asking for "Name" does not match the line
        // "Name[zh_CN]=...". The first matching line wins.
        for (const QByteArray &line : Read(EntryPath()).split('\n'))
            if (line.startsWith(key + '='))
                return QString::fromUtf8(line.mid(key.size() + 1));
        return QString();
    }
    QString ExecLine() const { return Value("Exec"); }

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TAutorun> FAutorun;
    QByteArray FOldConfig, FOldHome;
    // qgetenv returns an empty value both for an unset variable and for an empty one, so this flag
    // records which case held and lets cleanupTestCase() unset rather than set.
    bool FHadConfig = false;

private slots:
    void initTestCase()
    {
        FHadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        FOldConfig = qgetenv("XDG_CONFIG_HOME");
        FOldHome = qgetenv("HOME");
    }
    void init()
    {
        // Each test gets its own folder, so no entry carries over; cleanup() deletes it by
        // resetting the pointer.
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        qputenv("XDG_CONFIG_HOME", (FDir->path() + u"/config"_s).toUtf8());
        qputenv("HOME", (FDir->path() + u"/home"_s).toUtf8());
        FAutorun = CreateSystemAutorun();
    }
    void cleanup() { FDir.reset(); }
    void cleanupTestCase()
    {
        if (FHadConfig)
            qputenv("XDG_CONFIG_HOME", FOldConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
        qputenv("HOME", FOldHome);
    }

    void execQuoting_data();
    void execQuoting();
    void entryStartsTheProgram_data();
    void entryStartsTheProgram();
    void entryIsReplacedAndRemoved();
    void entryNamesTheProgramAndIsValid_data();
    void entryNamesTheProgramAndIsValid();
    void entryOfARemovedProgramStartsNothing();
    void defaultFolderIsInHome();
    void unusableFolderFails();
    void badNamesAndRelativePathsFail();
};

void tst_Autorun::execQuoting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    QTest::addRow("plain") << "/opt/quelm/quelmChimedeck"
                           << "\"/opt/quelm/quelmChimedeck\"";
    QTest::addRow("blank") << "/opt/my apps/quelmChimedeck"
                           << "\"/opt/my apps/quelmChimedeck\"";
    // In this row the path /opt/a$HOME/q is stored as "/opt/a\\$HOME/q": one backslash for the
    // shell, doubled by the entry escape.
    QTest::addRow("dollar") << "/opt/a$HOME/q"
                            << "\"/opt/a\\\\$HOME/q\"";
    QTest::addRow("double quote") << "/opt/a\"b/q"
                                  << "\"/opt/a\\\\\"b/q\"";
    // A single backslash in the path becomes four in the file: two for the shell, and both doubled
    // again by the entry escape.
    QTest::addRow("backslash") << "/opt/a\\b/q"
                               << "\"/opt/a\\\\\\\\b/q\"";
    QTest::addRow("backquote") << "/opt/a`id`/q"
                               << "\"/opt/a\\\\`id\\\\`/q\"";
    QTest::addRow("single quote") << "/opt/it's/q"
                                  << "\"/opt/it's/q\"";
    // Only this percent row gets "env" before the path. The next row has an "=" in the path, and
    // env would take such an argument as a variable setting.
    QTest::addRow("percent") << "/opt/100% sure/q"
                             << "env \"/opt/100%% sure/q\"";
    QTest::addRow("percent and equals") << "/opt/a=%u/q"
                                        << "\"/opt/a=%%u/q\"";
    QTest::addRow("chinese") << "/opt/定时播放/q"
                             << "\"/opt/定时播放/q\"";
}

// Besides Exec, the entry must begin with its group header and declare Type=Application.
void tst_Autorun::execQuoting()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QVERIFY(FAutorun->WriteCurrentUserString(u"quelmChimedeck"_s, path));
    QCOMPARE(ExecLine(), exec);
    const QByteArray entry = Read(EntryPath());
    QVERIFY(entry.startsWith("[Desktop Entry]\n"));
    QVERIFY(entry.contains("\nType=Application\n"));
}

// A real desktop-entry launcher runs the entry: the quoting must bring the exact path back.
void tst_Autorun::entryStartsTheProgram_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addRow("blank") << "my apps";
    QTest::addRow("dollar and percent") << "a$HOME%u b";
    QTest::addRow("quotes") << "say \"hi\" it's";
    QTest::addRow("backslash and backquote") << "back\\slash `id`";
    QTest::addRow("chinese") << "定时 播放";
}

void tst_Autorun::entryStartsTheProgram()
{
    QFETCH(QString, folder);
    const QString gio = QStandardPaths::findExecutable(u"gio"_s);
    if (gio.isEmpty())
        QSKIP("gio (a desktop-entry launcher) is not installed");

    const QString dir = FDir->path() + u'/' + folder;
    QVERIFY(QDir().mkpath(dir));
    const QString program = dir + u"/quelmChimedeck"_s;
    const QString marker = FDir->path() + u"/started"_s;
    {
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes its own $0 into the marker, so the marker shows the exact path that
        // the launcher ran.
        script.write("#!/bin/sh\necho \"$0\" > '" + marker.toUtf8() + "'\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QVERIFY(FAutorun->WriteCurrentUserString(u"quelmChimedeck"_s, program));

    QProcess launcher;
    launcher.start(gio, {u"launch"_s, EntryPath()});
    QVERIFY(launcher.waitForFinished(10000));
    QCOMPARE(launcher.exitCode(), 0);
    // gio may return before the script has written, so the test polls until the marker exists and
    // is not empty.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker) && !Read(marker).isEmpty(), 10000);
    // trimmed() drops the newline that echo adds.
    QCOMPARE(QString::fromUtf8(Read(marker)).trimmed(), program);
}

void tst_Autorun::entryIsReplacedAndRemoved()
{
    // Two writes in a row must leave a single file that holds the later path.
    QVERIFY(FAutorun->WriteCurrentUserString(u"quelmChimedeck"_s, u"/old place/q"_s));
    QVERIFY(FAutorun->WriteCurrentUserString(u"quelmChimedeck"_s, u"/new place/q"_s));
    QCOMPARE(ExecLine(), u"\"/new place/q\""_s);
    QCOMPARE(QDir(AutostartFolder()).entryList(QDir::Files), QStringList{"quelmChimedeck.desktop"});

    QVERIFY(FAutorun->DeleteCurrentUserValue(u"quelmChimedeck"_s));
    QVERIFY(!QFile::exists(EntryPath()));
    // Removing what is not there is fine.
    QVERIFY(FAutorun->DeleteCurrentUserValue(u"quelmChimedeck"_s));
}

void tst_Autorun::entryNamesTheProgramAndIsValid_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("tryExec");
    // TryExec holds the path without quotes. Only the backslash is doubled by the entry escape; %
    // stays single because TryExec has no field codes.
    QTest::addRow("plain") << "/opt/quelm/quelmChimedeck"
                           << "/opt/quelm/quelmChimedeck";
    QTest::addRow("blank and quotes") << "/opt/my \"apps\"/q"
                                      << "/opt/my \"apps\"/q";
    QTest::addRow("backslash") << "/opt/a\\b/q"
                               << "/opt/a\\\\b/q";
    QTest::addRow("percent, no field code here") << "/opt/100% sure/q"
                                                 << "/opt/100% sure/q";
    QTest::addRow("chinese") << "/opt/定时播放/q"
                             << "/opt/定时播放/q";
}

void tst_Autorun::entryNamesTheProgramAndIsValid()
{
    QFETCH(QString, path);
    QFETCH(QString, tryExec);
    QVERIFY(FAutorun->WriteCurrentUserString(u"quelmChimedeck"_s, path));
    QCOMPARE(Value("TryExec"), tryExec);
    // Name and Name[zh_CN] both carry the same fixed text, whatever the path is.
    QCOMPARE(Value("Name"), u"Quelm定时播放音乐软件"_s);
    QCOMPARE(Value("Name[zh_CN]"), u"Quelm定时播放音乐软件"_s);
    QCOMPARE(Value("Icon"), u"quelmChimedeck"_s); // the icon the package installs
    QCOMPARE(Value("Type"), u"Application"_s);
    QCOMPARE(Value("Terminal"), u"false"_s);

    const QString validate = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
    if (validate.isEmpty())
        QSKIP("desktop-file-validate is not installed");
    QProcess check;
    check.start(validate, {EntryPath()});
    QVERIFY(check.waitForFinished(10000));
    const QString said =
        QString::fromUtf8(check.readAllStandardOutput() + check.readAllStandardError());
    // The check passes only if the validator exits with 0 and prints neither "error" nor
    // "warning"; on failure its output is shown.
    QVERIFY2(check.exitCode() == 0 && !said.contains(u"error"_s) && !said.contains(u"warning"_s),
             qPrintable(said));
}

// TryExec: once the program is gone the entry is skipped, not started and failing at logon.
// The folder's "%" puts "env" before the path in Exec, so only TryExec can tell that the
// program is gone.
void tst_Autorun::entryOfARemovedProgramStartsNothing()
{
    const QString gio = QStandardPaths::findExecutable(u"gio"_s);
    if (gio.isEmpty())
        QSKIP("gio (a desktop-entry launcher) is not installed");
    const QString dir = FDir->path() + u"/100% gone"_s;
    QVERIFY(QDir().mkpath(dir));
    const QString program = dir + u"/quelmChimedeck"_s;
    {
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 0\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QVERIFY(FAutorun->WriteCurrentUserString(u"quelmChimedeck"_s, program));
    // This confirms that the path really took the env form before launching.
    QVERIFY(ExecLine().startsWith(u"env "_s));
    QProcess launcher;
    launcher.start(gio, {u"launch"_s, EntryPath()});
    QVERIFY(launcher.waitForFinished(10000));
    QCOMPARE(launcher.exitCode(), 0); // there, it starts

    QVERIFY(QFile::remove(program));
    // The same QProcess is reused once its first run has finished.
    launcher.start(gio, {u"launch"_s, EntryPath()});
    QVERIFY(launcher.waitForFinished(10000));
    // With the program gone, gio must fail; its error output is shown if it does not.
    QVERIFY2(launcher.exitCode() != 0, launcher.readAllStandardError().constData());
}

void tst_Autorun::defaultFolderIsInHome()
{
    const QString inHome = FDir->path() + u"/home/.config/autostart/quelmChimedeck.desktop"_s;
    // The variable changes after init() built the autorun object, and the next write must follow
    // it, so the folder is looked up at write time and falls back to HOME/.config.
    qunsetenv("XDG_CONFIG_HOME");
    QVERIFY(FAutorun->WriteCurrentUserString(u"quelmChimedeck"_s, u"/opt/q"_s));
    QVERIFY(QFile::exists(inHome));
    QVERIFY(QFile::remove(inHome));

    // A relative XDG_CONFIG_HOME is to be ignored.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    QVERIFY(FAutorun->WriteCurrentUserString(u"quelmChimedeck"_s, u"/opt/q"_s));
    QVERIFY(QFile::exists(inHome));
    // Removal must look in the same HOME folder.
    QVERIFY(FAutorun->DeleteCurrentUserValue(u"quelmChimedeck"_s));
    QVERIFY(!QFile::exists(inHome));
}

void tst_Autorun::unusableFolderFails()
{
    // A plain file where the configuration folder should be (this works for root too).
    QFile blocker(FDir->path() + u"/config"_s);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The autostart folder cannot be made under a plain file, so the write must fail.
    QVERIFY(!FAutorun->WriteCurrentUserString(u"quelmChimedeck"_s, u"/opt/q"_s));

    // A folder where the entry should be: it can be neither written nor removed.
    QVERIFY(blocker.remove());
    // mkpath makes a folder at the entry's own path.
    QVERIFY(QDir().mkpath(EntryPath()));
    QVERIFY(!FAutorun->WriteCurrentUserString(u"quelmChimedeck"_s, u"/opt/q"_s));
    QVERIFY(!FAutorun->DeleteCurrentUserValue(u"quelmChimedeck"_s));
}

void tst_Autorun::badNamesAndRelativePathsFail()
{
    // A name with "../" is refused, as is an empty name in the next line and a relative program
    // path in the one after.
    QVERIFY(!FAutorun->WriteCurrentUserString(u"../escape"_s, u"/opt/q"_s));
    QVERIFY(!FAutorun->WriteCurrentUserString(QString(), u"/opt/q"_s));
    QVERIFY(!FAutorun->WriteCurrentUserString(u"quelmChimedeck"_s, u"relative/q"_s));
    // "../escape" would have resolved from autostart to config/escape.desktop, so that file must
    // not exist.
    QVERIFY(!QFile::exists(FDir->path() + u"/config/escape.desktop"_s));
}

QTEST_GUILESS_MAIN(tst_Autorun)
#include "tst_Autorun.moc"
