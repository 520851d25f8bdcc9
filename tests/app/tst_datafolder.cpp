/*
 * Checks how the program picks its data folder in two ways. choice() calls ChooseDataFolder
 * directly, with HOME and XDG_DATA_HOME set only for that call. realProgram() copies the built
 * program into a scratch folder, starts it offscreen and looks where its database and lock file
 * land. The choice rows hold shorthand for the program folder, XDG_DATA_HOME and the expected
 * result, and choice() turns that shorthand into real paths under a fresh temporary folder.
 * realProgram() reads the child's output until it shows its window, then checks both candidate
 * folders and opens the database read-only through Tables().
 */
#include "GHelper/AppFilePath.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "common/ScopedEnv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The table names of an SQLite file; empty when it does not open.
QStringList Tables(const QString &path)
{
    // Stays empty when the open or the prepare fails, so a missing or unreadable database shows up
    // as an empty table list in the failure message.
    QStringList names;
    sqlite3 *db = nullptr;
    // SQLITE_OPEN_READONLY without SQLITE_OPEN_CREATE makes a missing file fail to open rather
    // than be created, so the check never makes a database in the folder it inspects.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name",
                               -1, &st, nullptr)
            == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                names << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        // Finalizing a null statement does nothing in SQLite, so this runs whether or not the
        // prepare succeeded.
        sqlite3_finalize(st);
    }
    // Closing runs even after a failed open, because SQLite can return a handle that must still be
    // closed; closing null does nothing.
    sqlite3_close(db);
    return names;
}

// The tables the program's database must have; they are checked with contains, so other tables may
// be there too.
const QStringList kTables{u"tb_Holiday"_s, u"tb_Log"_s, u"tb_Plan"_s};

} // namespace

class tst_datafolder : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void realProgram_data();
    void realProgram();
};

void tst_datafolder::choice_data()
{
    QTest::addColumn<QString>("program");     // "writable", or an absolute folder
    QTest::addColumn<QString>("xdgDataHome"); // relative to the scratch folder unless absolute
    QTest::addColumn<QString>("expected");    // "program", or relative to the scratch folder

    // The program folder is the writable prog folder made inside the scratch folder, so the data
    // stays beside the program.
    QTest::addRow("writable program folder") << u"writable"_s << u"data"_s << u"program"_s;
    // This row expects the XDG folder for /usr/bin whichever user runs the test, so the choice
    // here does not follow from write access alone.
    QTest::addRow("system program folder, even for root")
        << u"/usr/bin"_s << u"data"_s << u"data/quelmChimedeck"_s;
    QTest::addRow("nested data folder is created")
        << u"/usr/bin"_s << u"a/b/c"_s << u"a/b/c/quelmChimedeck"_s;
    // choice() turns "relative" into the relative path relative/share, and the HOME fallback is
    // expected instead.
    QTest::addRow("relative XDG_DATA_HOME is ignored")
        << u"/usr/bin"_s << u"relative"_s << u"home/.local/share/quelmChimedeck"_s;
    // A null QString, which choice() turns into an empty QByteArray for XDG_DATA_HOME.
    QTest::addRow("unset XDG_DATA_HOME")
        << u"/usr/bin"_s << QString() << u"home/.local/share/quelmChimedeck"_s;
}

void tst_datafolder::choice()
{
    QFETCH(QString, program);
    QFETCH(QString, xdgDataHome);
    QFETCH(QString, expected);

    // Each data row gets its own scratch folder, which is removed when the row ends.
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString root = scratch.path();
    QVERIFY(QDir(root).mkpath(u"prog"_s));
    // "writable" means the prog folder made just above; any other value is used as the absolute
    // folder it names.
    const QString programFolder = program == u"writable" ? root + u"/prog"_s : program;
    // There are three cases. Null becomes an empty value, "relative" becomes the literal relative
    // path relative/share, and anything else is joined to the scratch root, so "a/b/c" becomes
    // root/a/b/c.
    const QByteArray xdg = xdgDataHome.isNull()         ? QByteArray()
                           : xdgDataHome == u"relative" ? QByteArray("relative/share")
                                                        : (root + u'/' + xdgDataHome).toLocal8Bit();
    ScopedEnv home("HOME", (root + u"/home"_s).toLocal8Bit());
    ScopedEnv data("XDG_DATA_HOME", xdg);

    const QString chosen = ChooseDataFolder(programFolder);
    // "program" expects the program folder unchanged; anything else is joined to the root, so
    // "a/b/c/quelmChimedeck" becomes root/a/b/c/quelmChimedeck.
    QCOMPARE(chosen, expected == u"program" ? programFolder : root + u'/' + expected);
    // The chosen folder must exist after the call, so the nested row shows that every level of it
    // was created.
    QVERIFY(QFileInfo(chosen).isDir());
    // The relative XDG_DATA_HOME must not have made a folder under the scratch root.
    QVERIFY(!QDir(root + u"/relative"_s).exists());
}

void tst_datafolder::realProgram_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addRow("portable copy keeps its data beside it") << false;
    QTest::addRow("read-only program folder uses the user's data folder") << true;
}

// The real program, copied into a folder that a normal user may or may not write, started
// offscreen as that user until its window is shown.
void tst_datafolder::realProgram()
{
    QFETCH(bool, readOnly);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString root = scratch.path();
    const QString prog = root + u"/prog"_s;
    const QString home = root + u"/home"_s;
    const QString data = root + u"/home/data"_s;
    QVERIFY(QDir(root).mkpath(u"prog"_s));
    QVERIFY(QDir(root).mkpath(u"home/run"_s));
    // XDG_RUNTIME_DIR points here below. Qt expects that folder to be mode 0700 and owned by the
    // user, which is also why it is handed over when running as root.
    QVERIFY(::chmod((home + u"/run"_s).toLocal8Bit().constData(), 0700) == 0);
    // QUELM_EXE names the built program. The copy lives in prog so that its folder's permissions
    // are for the test to set.
    QVERIFY(QFile::copy(QStringLiteral(QUELM_EXE), prog + u"/quelmChimedeck"_s));

    // As root, the program runs as nobody: root would write the read-only folder all the same.
    const bool asRoot = ::geteuid() == 0;
    // The user expected to own the database, compared with the file's owner after the run.
    uid_t user = ::geteuid();
    if (asRoot) {
        user = 65534;
        // QTemporaryDir makes its folder mode 0700, so the scratch root is opened up for the other
        // user to reach prog and home.
        QVERIFY(::chmod(root.toLocal8Bit().constData(), 0755) == 0);
        QVERIFY(::chown(home.toLocal8Bit().constData(), user, user) == 0);
        QVERIFY(::chown((home + u"/run"_s).toLocal8Bit().constData(), user, user) == 0);
        // Only the writable case hands prog to that user; in the read-only case it stays with
        // root.
        if (!readOnly)
            QVERIFY(::chown(prog.toLocal8Bit().constData(), user, user) == 0);
    }
    // 0555 leaves the folder without write permission for its owner and others; together with the
    // user switch above, the program cannot write there.
    QVERIFY(::chmod(prog.toLocal8Bit().constData(), readOnly ? 0555 : 0755) == 0);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Every per-user folder is placed under the scratch home, so the run touches nothing of the
    // real user's.
    env.insert(u"HOME"_s, home);
    env.insert(u"XDG_DATA_HOME"_s, data);
    env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, home + u"/run"_s);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"QUELM_REPORT_SHOWN"_s, u"1"_s);
    p.setProcessEnvironment(env);
    // Merged channels let one readAll gather both outputs, and the failure message below shows all
    // of it.
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString exe = prog + u"/quelmChimedeck"_s;
    // setpriv switches to the same uid and gid as the ownership above, and drops supplementary
    // groups, before running the program.
    if (asRoot)
        p.start(u"setpriv"_s, {u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, exe});
    else
        p.start(exe);
    QString out;
    // A 60-second bound for the whole wait. Each read waits at most one second, so an exit or the
    // deadline is noticed soon.
    QDeadlineTimer deadline(60000);
    // Output is accumulated because the marker can arrive split across reads.
    while (!out.contains(u"window shown"_s) && p.state() != QProcess::NotRunning
           && !deadline.hasExpired()) {
        p.waitForReadyRead(1000);
        out += QString::fromLocal8Bit(p.readAll());
    }
    // On a timeout or an early exit the child is killed before the failure, so it does not outlive
    // the test.
    if (!out.contains(u"window shown"_s)) {
        p.kill();
        p.waitForFinished();
        QFAIL(qPrintable(u"the window was not shown: "_s + out));
    }

    // Data and lock in the chosen folder while the program runs, nothing in the other.
    const QString expectedFolder = readOnly ? data + u"/quelmChimedeck"_s : prog;
    const QString other = readOnly ? prog : data + u"/quelmChimedeck"_s;
    // The lock is checked while the program still runs, before it is killed.
    QVERIFY(QFile::exists(expectedFolder + u"/quelmChimedeck.lock"_s));
    // Killed rather than closed: the database is then checked from the file as the program left
    // it.
    p.kill();
    p.waitForFinished();
    const QStringList tables = Tables(expectedFolder + u"/plan.dll"_s);
    for (const QString &t : kTables)
        QVERIFY2(tables.contains(t), qPrintable(tables.join(u' ')));
    // In the root case this must be the switched-to user, not root.
    QCOMPARE(QFileInfo(expectedFolder + u"/plan.dll"_s).ownerId(), user);
    QVERIFY(!QFile::exists(other + u"/plan.dll"_s));
    QVERIFY(!QFile::exists(other + u"/quelmChimedeck.lock"_s));
    // Let the scratch folder go.
    ::chmod(prog.toLocal8Bit().constData(), 0755);
}

// Only QCoreApplication is needed here; the program under test runs in its own process.
QTEST_GUILESS_MAIN(tst_datafolder)
#include "tst_datafolder.moc"
