/*
 * Tests the IniHelper read and write functions against real Config.ini files kept in the folder of
 * a TestDatabase. Before every test function runs, init makes a new TestDatabase, and cleanup
 * drops it afterwards. ConfigIni::Write and ConfigIni::Read put and take raw bytes in that folder,
 * so each test can set up exact file contents and then compare the exact bytes left after an
 * IniHelper call. The private helpers fix the section to MainSection and the file to ConfigFile,
 * so most checks name only a key. The data-driven cases pair a _data function that adds rows with
 * a test that fetches one row per run.
 */
#include "GHelper/AppFilePath.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "common/ConfigIni.h"
#include "common/TestDatabase.h"
#include "settings/IniHelper.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace IniHelper;
using namespace Qt::StringLiterals;

// Real Config.ini files in a temporary program folder.
class tst_IniHelper : public QObject
{
    Q_OBJECT

private:
    static bool ReadBool(const QString &key, bool defaultValue)
    {
        // The readingRules rows show the default coming back whenever the stored text does not
        // parse as an integer, and a nonzero integer reading as true.
        return IniReadBool(MainSection, key, defaultValue, ConfigFile);
    }
    // "dflt" differs from every stored text in the rows, so an absent key can be told apart from
    // an empty stored value, which reads back as "".
    static QString ReadString(const QString &key, const QString &defaultValue = u"dflt"_s)
    {
        return IniReadString(MainSection, key, defaultValue, ConfigFile);
    }
    // Returns false when the key or value is refused, or when the file cannot be written; the
    // later tests rely on both cases.
    static bool Write(const QString &key, const QString &value)
    {
        return IniWriteString(MainSection, key, value, ConfigFile);
    }

    // Owns the folder for the current test; resetting it in cleanup ends its lifetime before the
    // next init.
    std::unique_ptr<TestDatabase> FDb;

private slots:
    void init() { FDb = std::make_unique<TestDatabase>(false); }
    void cleanup() { FDb.reset(); }

    void readingRules_data();
    void readingRules();
    void unreadableFileGivesFixedFallbacks();
    void writeCreatesFileSectionAndKey();
    void writeKeepsEveryOtherLine();
    void writeReadsBackUnchanged_data();
    void writeReadsBackUnchanged();
    void valueWithLineBreakIsRefused();
    void duplicatesAndLetterCase();
    void sectionElsewhereIsNotMain();
    void garbageAndBinaryBytes();
    void tenMegabyteFile();
    void unwritableFolderFailsTheWrite();
    void handEditIsSeenByTheNextRead();
    void otherFileNamesArePaths();
};

// One stored text, read in every way. A null stored text means the key is absent.
void tst_IniHelper::readingRules_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("boolDefaultFalse");
    QTest::addColumn<bool>("boolDefaultTrue");
    QTest::addColumn<QTime>("time");   // the default is 01:02:03
    QTest::addColumn<QString>("text"); // the default is "dflt"

    // The time default, which is returned whenever the stored text is not accepted as a time.
    const QTime dflt(1, 2, 3);
    QTest::addRow("1") << true << "1" << true << true << dflt << "1";
    QTest::addRow("-1") << true << "-1" << true << true << dflt << "-1";
    QTest::addRow("0") << true << "0" << false << false << dflt << "0";
    // "True" is not an integer, so each bool read returns its own default rather than true.
    QTest::addRow("True is no integer") << true << "True" << false << true << dflt << "True";
    // Hex with a 0x or 0X prefix, in either letter case, counts as an integer, as does the $
    // prefix in the next rows.
    QTest::addRow("0x1") << true << "0x1" << true << true << dflt << "0x1";
    QTest::addRow("0XfF") << true << "0XfF" << true << true << dflt << "0XfF";
    QTest::addRow("$1") << true << "$1" << true << true << dflt << "$1";
    QTest::addRow("$0") << true << "$0" << false << false << dflt << "$0";
    QTest::addRow("$ alone") << true << "$" << false << true << dflt << "$";
    QTest::addRow("1.5") << true << "1.5" << false << true << dflt << "1.5";
    // 4294967296 is 2^32, one past the largest 32-bit unsigned value, so it fails to parse and
    // each bool read returns its default.
    QTest::addRow("beyond 32 bits")
        << true << "4294967296" << false << true << dflt << "4294967296";
    QTest::addRow("empty") << true << "" << false << true << dflt << "";
    QTest::addRow("22:30:00") << true << "22:30:00" << false << true << QTime(22, 30) << "22:30:00";
    QTest::addRow("00:00:00") << true << "00:00:00" << false << true << QTime(0, 0) << "00:00:00";
    QTest::addRow("25:00:00") << true << "25:00:00" << false << true << dflt << "25:00:00";
    // A one-digit hour is accepted, but one-digit minutes or seconds ("8:0:0") are not, and
    // neither are hours 24 and 25.
    QTest::addRow("8:00:00") << true << "8:00:00" << false << true << QTime(8, 0) << "8:00:00";
    QTest::addRow("22:30") << true << "22:30" << false << true << QTime(22, 30) << "22:30";
    // The blanks around " 7:05 " are dropped by both the time read and the string read.
    QTest::addRow("7:05") << true << " 7:05 " << false << true << QTime(7, 5) << "7:05";
    QTest::addRow("8:0:0") << true << "8:0:0" << false << true << dflt << "8:0:0";
    QTest::addRow("24:00") << true << "24:00" << false << true << dflt << "24:00";
    QTest::addRow("abc") << true << "abc" << false << true << dflt << "abc";
    // Surrounding double quotes are stripped before parsing, so "-1" counts as an integer and
    // reads as true.
    QTest::addRow("quoted") << true << "\"-1\"" << true << true << dflt << "-1";
    QTest::addRow("absent key") << true << QString() << false << true << dflt << "dflt";
    QTest::addRow("absent file") << false << QString() << false << true << dflt << "dflt";
}

void tst_IniHelper::readingRules()
{
    QFETCH(bool, fileExists);
    QFETCH(QString, stored);
    QFETCH(bool, boolDefaultFalse);
    QFETCH(bool, boolDefaultTrue);
    QFETCH(QTime, time);
    QFETCH(QString, text);

    if (fileExists) {
        // The Other line keeps the section non-empty, so the absent-key row still searches a real
        // [Main] section.
        QByteArray file = "[Main]\nOther=5\n";
        // A null text writes no Value line, while an empty text writes "Value=", which keeps the
        // absent-key and empty rows apart.
        if (!stored.isNull())
            file += "Value=" + stored.toUtf8() + "\n";
        QVERIFY(ConfigIni::Write(FDb->Folder(), file));
    }
    QCOMPARE(ReadBool(u"Value"_s, false), boolDefaultFalse);
    QCOMPARE(ReadBool(u"Value"_s, true), boolDefaultTrue);
    QCOMPARE(IniReadTime(MainSection, u"Value"_s, QTime(1, 2, 3), ConfigFile), time);
    QCOMPARE(ReadString(u"Value"_s), text);
}

void tst_IniHelper::unreadableFileGivesFixedFallbacks()
{
    // A folder where the file should be: it exists but cannot be read as a file.
    QVERIFY(QDir(FDb->Folder()).mkdir(u"Config.ini"_s));
    // With an unreadable file, the caller's defaults are ignored: the string read gives an empty
    // string, the bool read gives false and the time read gives midnight.
    QCOMPARE(ReadString(u"Autorun"_s), QString());
    QCOMPARE(ReadBool(u"Autorun"_s, true), false);
    QCOMPARE(IniReadTime(MainSection, u"ShutTime1"_s, QTime(1, 2, 3), ConfigFile), QTime(0, 0));
    QVERIFY(!Write(u"Autorun"_s, u"-1"_s));
}

void tst_IniHelper::writeCreatesFileSectionAndKey()
{
    QVERIFY(!QFile::exists(ConfigIni::Path(FDb->Folder())));
    QVERIFY(Write(u"Autorun"_s, u"-1"_s));
    // A missing file is created with a [Main] header and LF line endings.
    QCOMPARE(ConfigIni::Read(FDb->Folder()), QByteArray("[Main]\nAutorun=-1\n"));
    QVERIFY(Write(u"Shutdown1"_s, u"0"_s));
    // Rewriting Autorun replaces it in place, while the new key Shutdown1 was added after the last
    // key of the section.
    QVERIFY(Write(u"Autorun"_s, u"0"_s));
    QCOMPARE(ConfigIni::Read(FDb->Folder()), QByteArray("[Main]\nAutorun=0\nShutdown1=0\n"));
}

void tst_IniHelper::writeKeepsEveryOtherLine()
{
    // A hand-made file: BOM, CR LF, comments, blank lines, odd spacing, other sections, keys
    // of ours in other sections, and no line break at the end.
    QVERIFY(ConfigIni::Write(FDb->Folder(), "\xEF\xBB\xBF; made by hand\r\n"
                                            "[Other]\r\n"
                                            "Shutdown1=-1\r\n"
                                            "\r\n"
                                            "[Main]\r\n"
                                            "  ShutTime1 = 07:00:00  \r\n"
                                            "# note=keep me\r\n"
                                            "Autorun=0\r\n"
                                            "\r\n"
                                            "[Tail]\r\n"
                                            "x=\xff\xfe binary"));

    // The padded line is rewritten as plain Key=value, but it keeps its CR LF ending. The BOM,
    // comments, other sections and the binary bytes in [Tail] stay as they were.
    QVERIFY(Write(u"ShutTime1"_s, u"22:30:00"_s));
    // Shutdown1 in [Other] does not count, so a new line is added at the end of [Main]'s keys,
    // before the blank line, with CR LF to match the file.
    QVERIFY(Write(u"Shutdown1"_s, u"-1"_s));
    QCOMPARE(ConfigIni::Read(FDb->Folder()), QByteArray("\xEF\xBB\xBF; made by hand\r\n"
                                                        "[Other]\r\n"
                                                        "Shutdown1=-1\r\n"
                                                        "\r\n"
                                                        "[Main]\r\n"
                                                        "ShutTime1=22:30:00\r\n"
                                                        "# note=keep me\r\n"
                                                        "Autorun=0\r\n"
                                                        "Shutdown1=-1\r\n"
                                                        "\r\n"
                                                        "[Tail]\r\n"
                                                        "x=\xff\xfe binary"));

    // A section at the very end without a final line break.
    QVERIFY(ConfigIni::Write(FDb->Folder(), "[Main]\nAutorun=0"));
    // When the last line has no line break, one is added before the new key and another after it.
    QVERIFY(Write(u"Restart1"_s, u"-1"_s));
    QCOMPARE(ConfigIni::Read(FDb->Folder()), QByteArray("[Main]\nAutorun=0\nRestart1=-1\n"));
}

void tst_IniHelper::writeReadsBackUnchanged_data()
{
    QTest::addColumn<QString>("value");
    QTest::addRow("time") << "22:30:00";
    QTest::addRow("minus one") << "-1";
    QTest::addRow("empty") << "";
    // Reading trims blanks and strips quotes, so these rows check that a written value still reads
    // back exactly.
    QTest::addRow("blanks around") << "  padded  ";
    QTest::addRow("quoted") << "\"quoted\"";
    QTest::addRow("single quoted") << "'x'";
    QTest::addRow("equals and brackets") << "a=b [Main]";
    QTest::addRow("chinese") << "定时关机";
}

void tst_IniHelper::writeReadsBackUnchanged()
{
    QFETCH(QString, value);
    QVERIFY(Write(u"Key"_s, value));
    QCOMPARE(ReadString(u"Key"_s), value);
    // The second write replaces an existing key instead of adding one, so the round trip is
    // checked on both paths.
    QVERIFY(Write(u"Key"_s, value));
    QCOMPARE(ReadString(u"Key"_s), value);
}

void tst_IniHelper::valueWithLineBreakIsRefused()
{
    QVERIFY(Write(u"Autorun"_s, u"0"_s));
    const QByteArray before = ConfigIni::Read(FDb->Folder());
    // A line break in the value, or a line break or '=' in the key, is refused. The comparison
    // below shows that the file is left byte for byte as it was.
    QVERIFY(!Write(u"Autorun"_s, u"0\n[Main]\nShutdown1=-1"_s));
    QVERIFY(!Write(u"Shutdown1\nx"_s, u"-1"_s));
    QVERIFY(!Write(u"Shutdown1=x"_s, u"-1"_s));
    QCOMPARE(ConfigIni::Read(FDb->Folder()), before);
}

void tst_IniHelper::duplicatesAndLetterCase()
{
    QVERIFY(
        ConfigIni::Write(FDb->Folder(), "[main]\nSHUTDOWN1=-1\nShutdown1=0\n[MAIN]\nRestart1=1\n"));
    // Section and key names match regardless of letter case. Of the duplicates, the first (-1) is
    // the one read.
    QCOMPARE(ReadBool(u"Shutdown1"_s, false), true);
    // Restart1 sits in a second [MAIN] header, and it is still found.
    QCOMPARE(ReadBool(u"restart1"_s, false), true);
    QVERIFY(Write(u"Shutdown1"_s, u"0"_s));
    QCOMPARE(ReadBool(u"Shutdown1"_s, true), false);
    // The first of the duplicates is the one replaced; nothing is added.
    QCOMPARE(ConfigIni::Read(FDb->Folder()),
             QByteArray("[main]\nShutdown1=0\nShutdown1=0\n[MAIN]\nRestart1=1\n"));
}

void tst_IniHelper::sectionElsewhereIsNotMain()
{
    QVERIFY(
        ConfigIni::Write(FDb->Folder(), "[Mainly]\nShutdown1=-1\n[Other]\nShutTime1=22:30:00\n"));
    // [Mainly] is not [Main], so both reads give their defaults.
    QCOMPARE(ReadBool(u"Shutdown1"_s, false), false);
    QCOMPARE(ReadString(u"ShutTime1"_s), u"dflt"_s);
    // Since no [Main] section exists, the write adds one at the end of the file.
    QVERIFY(Write(u"Shutdown1"_s, u"0"_s));
    QCOMPARE(
        ConfigIni::Read(FDb->Folder()),
        QByteArray("[Mainly]\nShutdown1=-1\n[Other]\nShutTime1=22:30:00\n[Main]\nShutdown1=0\n"));
}

void tst_IniHelper::garbageAndBinaryBytes()
{
    QByteArray garbage;
    // 4096 random bytes, plus NULs, '=' and '[' with a line break at the end, so the parser meets
    // bytes no real file would hold.
    for (int i = 0; i < 4096; ++i)
        garbage += char(QRandomGenerator::global()->bounded(256));
    garbage += QByteArray("\0\0=\0[\0\n", 8);

    QVERIFY(ConfigIni::Write(FDb->Folder(), garbage));
    QCOMPARE(ReadBool(u"Shutdown1"_s, false), false);
    QCOMPARE(ReadString(u"ShutTime1"_s), u"dflt"_s);

    // Our section after the garbage is still found, and the garbage survives a write.
    QVERIFY(ConfigIni::Write(FDb->Folder(), garbage + "\n[Main]\nShutdown1=-1\n"));
    QCOMPARE(ReadBool(u"Shutdown1"_s, false), true);
    QVERIFY(Write(u"ShutTime1"_s, u"08:00:00"_s));
    QVERIFY(ConfigIni::Read(FDb->Folder()).startsWith(garbage));
    QCOMPARE(ReadString(u"ShutTime1"_s), u"08:00:00"_s);
}

void tst_IniHelper::tenMegabyteFile()
{
    // 10 × 1024 × 1024 = 10485760 bytes of one line with no line break, placed after a [Junk]
    // header.
    const QByteArray filler(10 * 1024 * 1024, 'x');
    QVERIFY(ConfigIni::Write(FDb->Folder(), "[Main]\nAutorun=-1\n\n[Junk]\n" + filler));
    QCOMPARE(ReadBool(u"Autorun"_s, false), true);
    QCOMPARE(ReadString(u"Shutdown1"_s), u"dflt"_s);
    QVERIFY(Write(u"Shutdown1"_s, u"-1"_s));
    // The new key goes before the blank line ending [Main], and the filler is left unchanged.
    QCOMPARE(ConfigIni::Read(FDb->Folder()),
             "[Main]\nAutorun=-1\nShutdown1=-1\n\n[Junk]\n" + filler);
}

void tst_IniHelper::unwritableFolderFailsTheWrite()
{
    // Tests run as root too, so the folder is made unusable by being beneath a plain file.
    QVERIFY(ConfigIni::Write(FDb->Folder(), "[Main]\n"));
    // The program folder now lies beneath a plain file, so the folder cannot exist or be created.
    SetAppFolder(ConfigIni::Path(FDb->Folder()) + u"/sub"_s);
    QVERIFY(!Write(u"Autorun"_s, u"-1"_s));
    // Here the file is simply absent, so reads give the caller's defaults, unlike the
    // unreadable-file case.
    QCOMPARE(ReadBool(u"Autorun"_s, true), true);
    QCOMPARE(ReadString(u"Autorun"_s), u"dflt"_s);
}

void tst_IniHelper::handEditIsSeenByTheNextRead()
{
    QVERIFY(Write(u"ShutTime1"_s, u"22:30:00"_s));
    QCOMPARE(ReadString(u"ShutTime1"_s), u"22:30:00"_s);
    // The file is changed directly, and the next read must return the new value; any copy kept
    // from the earlier read would fail this check.
    QVERIFY(ConfigIni::Write(FDb->Folder(), "[Main]\nShutTime1=06:00:00\n"));
    QCOMPARE(ReadString(u"ShutTime1"_s), u"06:00:00"_s);
}

void tst_IniHelper::otherFileNamesArePaths()
{
    // Only the exact name "Config.ini" means the program's folder.
    const QString elsewhere = FDb->Folder() + u"/sub/other.ini"_s;
    QVERIFY(QDir().mkpath(FDb->Folder() + u"/sub"_s));
    // Any name other than ConfigFile is used as a path as given, so the write lands in
    // sub/other.ini and leaves Config.ini uncreated.
    QVERIFY(IniWriteString(MainSection, u"Autorun"_s, u"-1"_s, elsewhere));
    QVERIFY(!QFile::exists(ConfigIni::Path(FDb->Folder())));
    QCOMPARE(IniReadBool(MainSection, u"Autorun"_s, false, elsewhere), true);
    QCOMPARE(IniFilePath(ConfigFile), ConfigIni::Path(FDb->Folder()));
    // The name is compared with its letter case, so "config.ini" is returned unchanged as a plain
    // path.
    QCOMPARE(IniFilePath(u"config.ini"_s), u"config.ini"_s);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_IniHelper)
#include "tst_IniHelper.moc"
