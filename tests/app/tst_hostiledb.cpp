// A plan.dll that is broken, read-only, locked or taken away: the main window still opens, the
// operator gets a clear message, nothing hangs, and the failing commands change nothing stored.
#include "GHelper/AppFilePath.h"
#include "GHelper/Dialogs.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "app/ufrmMain.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeServices.h"
#include "common/HeldLock.h"
#include "common/RunAsUser.h"
#include "common/TestDatabase.h"
#include "common/WindowParts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <memory>
#include <sqlite3.h>

namespace {

const QString kOnce = QStringLiteral("一次性定时播放");
const QString kDaily = QStringLiteral("每天定时播放");

enum class Hostility {
    NotADatabase,
    ZeroBytes,
    TablesMissing,
    ReadOnlyFile,
    ReadOnlyFolder,
    LockedForWriting,
    LockedExclusively,
    DeletedWhileRunning,
};

// What the window shows after the start.
enum class Loaded { Everything, HolidaysOnly, Nothing };

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Every row of the three tables as text, read past the program's layer.
QStringList dump(const QString &path)
{
    QStringList rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("<cannot open>")};
    }
    for (const char *table : {"tb_Plan", "tb_Holiday", "tb_Log"}) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray sql = QByteArray("select * from ") + table + " order by ID";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            continue; // no such table, or no database at all: the file's bytes tell

        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QString row = QString::fromLatin1(table);
            for (int col = 0; col < sqlite3_column_count(stmt); ++col)
                row += QLatin1Char('|')
                       + QString::fromUtf8(
                           reinterpret_cast<const char *>(sqlite3_column_text(stmt, col)));
            rows << row;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

// The program's start as far as the database goes: a missing plan.dll gets its tables, then the
// main window opens on fake devices (timers held still, so the test decides what runs) and
// loads its lists.
struct StartedProgram
{
    StartedProgram()
    {
        QString dbError;
        SqliteHelper::CreateDatabaseIfMissing(AppFilePath(SqliteHelper::DbFile), &dbError);
        FakeServices fakes;
        w = std::make_unique<TfrmMain>(fakes.Take());
        w->CreateOtherWindows();
        for (QTimer *t : {Part<QTimer>(*w, "tmrDateTime"), Part<QTimer>(*w, "tmrCheckPlan"),
                          Part<QTimer>(*w, "tmrCheckPlaying"), Part<QTimer>(*w, "tmrShutdown")})
            t->stop();
        w->show();
        if (!dbError.isEmpty())
            ShowError(dbError);
    }
    std::unique_ptr<TfrmMain> w;
};

// Every cell of the seven lists: what the operator sees and the program works from.
QStringList snapshot(const TMainLists &lists)
{
    QStringList out;
    for (const TVirtualTreeAdapter *a :
         {&lists.vstOnce, &lists.vstDay, &lists.vstWeek, &lists.vstMonth, &lists.vstHoliday,
          &lists.vstPlaying, &lists.vstLog}) {
        out << QStringLiteral("--");
        for (int row = 0; row < a->GetRowCount(); ++row)
            for (int col = 0; col < a->Columns().size(); ++col)
                out << a->GetCell(col, row);
    }
    return out;
}

// Reloads every list as the window's commands do; the first failure's message.
QString reloadAll(TfrmMain &w)
{
    QString first;
    const auto step = [&](const DbResult &loaded) {
        if (!loaded && first.isEmpty())
            first = loaded.Error;
    };
    step(w.LoadPlanList(w.Lists.vstOnce, kOnce));
    step(w.LoadPlanList(w.Lists.vstDay, kDaily));
    step(w.LoadHolidayList());
    step(w.LoadPlayQueue());
    step(w.LoadLogList(true));
    return first;
}

// Runs a list's "禁用全部" from its menu; true when it went through without a message.
bool disableAll(QAction *mniDisableAll, const FakeDialogs &boxes)
{
    const qsizetype before = boxes.Messages.size();
    mniDisableAll->trigger();
    return boxes.Messages.size() == before;
}

} // namespace

class TestHostileDb : public QObject
{
    Q_OBJECT

private slots:
    void windowSurvivesAndNothingStoredChanges_data();
    void windowSurvivesAndNothingStoredChanges();
};

void TestHostileDb::windowSurvivesAndNothingStoredChanges_data()
{
    QTest::addColumn<Hostility>("hostility");
    QTest::addColumn<QString>("startError"); // a part of the one error box at start; empty: none
    QTest::addColumn<Loaded>("loaded");
    QTest::addColumn<QString>("commandError"); // a part of each failing change's box
    // Which of the six changes go through: where a table is still there, its changes work.
    QTest::addColumn<QList<bool>>("worked");

    const QString notDb = QStringLiteral("file is not a database");
    const QString readOnly = QStringLiteral("attempt to write a readonly database");
    const QString locked = QStringLiteral("database is locked");
    const QString noTable = QStringLiteral("no such table");

    const QList<bool> none(6, false);
    QTest::addRow("not a database")
        << Hostility::NotADatabase << notDb << Loaded::Nothing << notDb << none;
    // Holds no data: the start gives it the tables, as for a missing file.
    QTest::addRow("zero bytes") << Hostility::ZeroBytes << QString() << Loaded::Nothing << QString()
                                << QList<bool>(6, true);
    QTest::addRow("tables missing")
        << Hostility::TablesMissing << QStringLiteral("no such table: tb_Plan")
        << Loaded::HolidaysOnly << noTable << QList<bool>{false, false, false, true, false, true};
    QTest::addRow("read-only file")
        << Hostility::ReadOnlyFile << QString() << Loaded::Everything << readOnly << none;
    QTest::addRow("read-only folder")
        << Hostility::ReadOnlyFolder << QString() << Loaded::Everything << readOnly << none;
    QTest::addRow("locked for writing")
        << Hostility::LockedForWriting << QString() << Loaded::Everything << locked << none;
    QTest::addRow("locked exclusively")
        << Hostility::LockedExclusively << locked << Loaded::Nothing << locked << none;
    // SQLite's open makes a new empty file; the program must not run on it as if it were its
    // database: every statement then reports the missing tables.
    QTest::addRow("deleted while running")
        << Hostility::DeletedWhileRunning << QString() << Loaded::Everything << noTable << none;
}

void TestHostileDb::windowSurvivesAndNothingStoredChanges()
{
    QFETCH(Hostility, hostility);
    QFETCH(QString, startError);
    QFETCH(Loaded, loaded);
    QFETCH(QString, commandError);
    QFETCH(QList<bool>, worked);

    QElapsedTimer timer;
    timer.start();
    // Here every failure is wanted at once; the wait for a lock has tests of its own.
    const SqliteHelper::ScopedBusyTimeout noWait(0);
    FakeClock clock(QDateTime(QDate(2015, 3, 18), QTime(8, 0, 0)));
    TestDatabase db;
    // Music that is there: a plan without its file would be reported in the status bar.
    const QString music = QDir(db.Folder()).filePath(QStringLiteral("bell.mp3"));
    {
        QFile file(music);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ID3"); // an empty file would be marked as unplayable
    }
    const QString onceId = QString::number(db.AddPlan(
        kOnce, QStringLiteral("已启用"), QStringLiteral("开学典礼"), QStringLiteral("2015-09-01"),
        QStringLiteral("08:00:00"), QStringLiteral("08:30:00"), music));
    // Queued a moment before the start (within the catch-up window): it is queued again.
    db.AddPlan(kOnce, QStringLiteral("等待播放"), QStringLiteral("补课铃"),
               QStringLiteral("2015-03-18"), QStringLiteral("07:59:57"),
               QStringLiteral("08:01:00"));
    const QString dailyId = QString::number(
        db.AddPlan(kDaily, QStringLiteral("已启用"), QStringLiteral("早操"), PlanText::EveryDay,
                   QStringLiteral("09:00:00"), QStringLiteral("09:20:00"), music));
    db.AddHoliday(QStringLiteral("国庆"), QStringLiteral("已启用"), QStringLiteral("2015-10-01"),
                  QStringLiteral("2015-10-07"));
    db.Exec(QStringLiteral("insert into tb_Log (CreateTime, PlanType, Status, PlanName) values "
                           "('2015-03-18 07:31:00', '一次性定时播放', '成功完成', '补课铃')"));

    // The hostile state, undone before the folder goes (and before the file is compared).
    HeldLockProcess holder(QStringLiteral(LOCKHOLDER), db.DbPath());
    const auto release = [&] {
        holder.Release();
        QFile::setPermissions(db.Folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(db.DbPath(), QFile::ReadOwner | QFile::WriteOwner);
    };
    const auto releaseAtEnd = qScopeGuard(release);
    // What the file holds ...
    switch (hostility) {
    case Hostility::NotADatabase: {
        QFile f(db.DbPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("Not a database: an operator's note saved over it.\n").repeated(80));
        break;
    }
    case Hostility::ZeroBytes:
        QVERIFY(QFile::resize(db.DbPath(), 0));
        break;
    case Hostility::TablesMissing:
        db.Exec(QStringLiteral("drop table tb_Plan; drop table tb_Log;"));
        break;
    default:
        break;
    }
    const QByteArray before = fileBytes(db.DbPath());
    const QStringList storedBefore = dump(db.DbPath());

    // ... and what keeps the program from writing it.
    switch (hostility) {
    case Hostility::ReadOnlyFile:
        QVERIFY(QFile::setPermissions(db.DbPath(), QFile::ReadOwner | QFile::ReadOther));
        break;
    case Hostility::ReadOnlyFolder:
        QVERIFY(QFile::setPermissions(db.Folder(), QFile::ReadOwner | QFile::ExeOwner));
        break;
    case Hostility::LockedForWriting:
    case Hostility::LockedExclusively:
        QVERIFY(holder.Take(hostility == Hostility::LockedExclusively ? HeldLock::Exclusive
                                                                      : HeldLock::Write));
        break;
    default:
        break;
    }

    // The start: the window opens without a box, says in the status bar what it could not load
    // (and that it goes on trying), and shows what it could load.
    FakeDialogs boxes;
    auto program = std::make_unique<StartedProgram>();
    TfrmMain &w = *program->w;
    QVERIFY(w.isVisible());
    QCOMPARE(boxes.Errors, QStringList());
    const QString note = w.statusBar()->currentMessage();
    if (startError.isEmpty()) {
        QVERIFY2(note.isEmpty(), qPrintable(note));
        QVERIFY(!Part<QTimer>(w, "tmrLoadRetry")->isActive());
    } else {
        QVERIFY2(note.contains(startError), qPrintable(note));
        QVERIFY(Part<QTimer>(w, "tmrLoadRetry")->isActive());
        Part<QTimer>(w, "tmrLoadRetry")->stop();
    }
    QVERIFY(boxes.Messages.isEmpty());
    const int plans = loaded == Loaded::Everything ? 1 : 0;
    QCOMPARE(w.Lists.vstOnce.GetRowCount(), plans);
    QCOMPARE(w.Lists.vstDay.GetRowCount(), plans);
    QCOMPARE(w.Lists.vstPlaying.GetRowCount(), plans);
    QCOMPARE(w.Lists.vstLog.GetRowCount(), plans);
    QCOMPARE(w.Lists.vstHoliday.GetRowCount(), loaded == Loaded::Nothing ? 0 : 1);
    const QStringList shownAtStart = snapshot(w.Lists);

    if (hostility == Hostility::DeletedWhileRunning)
        QVERIFY(QFile::remove(db.DbPath()));

    // Changes as the player and the run log make them (the storage layer only reports), and two
    // of the window's list commands (a box each; a list is reloaded only after its change went
    // through).
    boxes.Clear();
    PlanFields logged;
    logged.PlanType = kOnce;
    logged.PlanName = QStringLiteral("补课铃");
    const QList<DbResult> stored = {
        PlanStore::SetPlanStatus(onceId, QStringLiteral("已禁用")),
        PlanStore::AppendLog(logged, QStringLiteral("成功完成")),
        PlanStore::DeletePlan(kDaily, dailyId),
        PlanStore::InsertHoliday(QStringLiteral("春节"), QStringLiteral("2016-02-07"),
                                 QStringLiteral("2016-02-13")),
    };
    QVERIFY(boxes.Messages.isEmpty());
    QList<bool> results;
    for (const DbResult &r : stored) {
        results << r.Ok;
        if (!r)
            QVERIFY2(r.Error.contains(commandError), qPrintable(r.Error));
    }
    results << disableAll(Part<QAction>(w, "mniDisableAllDay"), boxes)
            << disableAll(Part<QAction>(w, "mniDisableAllHoliday"), boxes);
    QCOMPARE(results, worked);
    const bool allFailed = !worked.contains(true);
    QCOMPARE(boxes.Messages.size(), worked.mid(4).count(false));
    for (const QString &message : std::as_const(boxes.Messages))
        QVERIFY2(message.contains(commandError), qPrintable(message));
    QVERIFY(boxes.Errors.isEmpty());

    // The reloads that follow a command: a failing one leaves its list as the operator saw it.
    const QString reloadError = reloadAll(w);
    if (allFailed) {
        QCOMPARE(snapshot(w.Lists), shownAtStart);
        if (hostility == Hostility::DeletedWhileRunning)
            QVERIFY2(reloadError.contains(QStringLiteral("no such table: tb_Plan")),
                     qPrintable(reloadError));
    }

    release();
    if (hostility == Hostility::DeletedWhileRunning) {
        // What SQLite's open left behind holds nothing; the next start gives it the tables.
        QCOMPARE(QFileInfo(db.DbPath()).size(), 0);
        program.reset();
        boxes.Clear();
        program = std::make_unique<StartedProgram>();
        QCOMPARE(boxes.Errors, QStringList());
        QCOMPARE(program->w->Lists.vstOnce.GetRowCount(), 0);
        QVERIFY(PlanStore::SetPlanStatus(onceId, QStringLiteral("已禁用")).Ok);
    } else {
        // Where every change failed, not one byte of the file changed. Where some went through
        // (the tables still there), they changed statuses and added rows, but lost none.
        const QStringList storedAfter = dump(db.DbPath());
        if (allFailed) {
            QCOMPARE(storedAfter, storedBefore);
            QCOMPARE(fileBytes(db.DbPath()), before);
        } else {
            const auto key = [](const QString &row) { return row.section(QLatin1Char('|'), 0, 1); };
            for (const QString &row : storedBefore)
                QVERIFY2(!storedAfter.filter(key(row) + QLatin1Char('|')).isEmpty(),
                         qPrintable(row));
        }
    }
    qInfo("%lld ms", timer.elapsed());
}

int main(int argc, char *argv[])
{
    DropRootRights();
    QApplication app(argc, argv);
    TestHostileDb test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostiledb.moc"
