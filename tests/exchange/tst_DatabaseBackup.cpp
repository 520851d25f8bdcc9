#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/PlanStore.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/TestDatabase.h"
#include "exchange/DatabaseBackup.h"
#include "exchange/ExchangeCommands.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

#include <atomic>
#include <sqlite3.h>

namespace {

const QString kOnce = QStringLiteral("一次性定时播放");
const QString kDaily = QStringLiteral("每天定时播放");

// Every row of a query on any database file, its cells joined by '|'; error text on failure.
QStringList rows(const QString &path, const QString &sql, QString *error = nullptr)
{
    QStringList out;
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return out;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList cells;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            cells << QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
        out << cells.join(QLatin1Char('|'));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

QStringList allRows(const QString &path)
{
    return rows(path, QStringLiteral("select 'P',* from tb_Plan order by ID"))
           + rows(path, QStringLiteral("select 'H',* from tb_Holiday order by ID"))
           + rows(path, QStringLiteral("select 'L',* from tb_Log order by ID"));
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QString writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

const char *kTables =
    "create table tb_Plan(ID integer primary key autoincrement, PlanType, Status, PlanName, "
    "PlayDate, BeginTime, EndTime, MusicUrl, LimitBeginDate, LimitEndDate);"
    "create table tb_Holiday(ID integer primary key autoincrement, HolidayName, Status, "
    "BeginDate, EndDate);"
    "create table tb_Log(ID integer primary key autoincrement, CreateTime, PlanType, Status, "
    "PlanName, PlayDate, BeginTime, EndTime, MusicUrl, LimitBeginDate, LimitEndDate);";

} // namespace

class tst_DatabaseBackup : public QObject
{
    Q_OBJECT

private slots:
    void backupWhileQueuingAndLogging();
    void backupCommandErrors();
    void restoreRefusesFileThatIsNoPlanDatabase_data();
    void restoreRefusesFileThatIsNoPlanDatabase();
    void restoreReplacesKeepsBakAndReloads();
    void restoreFromBakSwapsBack();
    void restoreNotConfirmedOrBlockedChangesNothing();
};

// A writer queues once-only plans and logs items, as the scan and the player do, while
// backups are taken: each backup is a whole database holding every row written before it
// began, and the last one every row of all.
void tst_DatabaseBackup::backupWhileQueuingAndLogging()
{
    TestDatabase db;
    QList<qint64> once;
    for (int i = 0; i < 40; ++i)
        once << db.AddPlan(kOnce, QStringLiteral("已启用"), QStringLiteral("早读 %1").arg(i),
                           QStringLiteral("2027-03-01"), QStringLiteral("07:00:00"),
                           QStringLiteral("07:05:00"));
    db.AddHoliday(QStringLiteral("春节"), QStringLiteral("已启用"), QStringLiteral("2027-02-06"),
                  QStringLiteral("2027-02-13"));

    std::atomic<int> logged{0};
    std::atomic<bool> failed{false};
    constexpr int kItems = 200;
    QThread *writer = QThread::create([&] {
        for (int i = 0; i < kItems; ++i) {
            const qint64 id = once[i % once.size()];
            const QString idText = QString::number(id);
            // The scan and the player write a few rows a second at most; a writer that never
            // pauses would starve every reader of the file, a backup as much as a list load.
            const auto pause = [] { QThread::msleep(5); };
            if (!PlanStore::SetPlanStatus(idText, QStringLiteral("等待播放"))) {
                failed = true;
                return;
            }
            pause();
            PlanFields plan;
            plan.ID = idText;
            plan.PlanType = kOnce;
            plan.Status = QStringLiteral("正在播放");
            plan.PlanName = QStringLiteral("早读 %1, \"第 %2 次\"").arg(i % once.size()).arg(i);
            plan.PlayDate = QStringLiteral("2027-03-01");
            plan.BeginTime = QStringLiteral("07:00:00");
            plan.EndTime = QStringLiteral("07:05:00");
            plan.MusicUrl = QStringLiteral("/音乐/早读.mp3");
            plan.LimitBeginDate = plan.LimitEndDate = QStringLiteral("不限制");
            const QString stamp = QStringLiteral("2027-03-01 07:%1:%2")
                                      .arg(i / 60, 2, 10, QLatin1Char('0'))
                                      .arg(i % 60, 2, 10, QLatin1Char('0'));
            if (!PlanStore::AppendLog(stamp, plan, QStringLiteral("成功完成"))) {
                failed = true;
                return;
            }
            logged = i + 1;
            pause();
            if (!PlanStore::SetPlanStatus(idText, QStringLiteral("成功完成"))) {
                failed = true;
                return;
            }
            pause();
        }
    });
    writer->start();

    QStringList backups;
    QList<int> loggedBefore;
    while (!writer->isFinished() || backups.size() < 3) {
        const QString target =
            QDir(db.Folder()).filePath(QStringLiteral("备份 %1.dll").arg(backups.size()));
        const int before = logged;
        QString error;
        QVERIFY2(DatabaseBackup::Backup(db.DbPath(), target, &error), qPrintable(error));
        backups << target;
        loggedBefore << before;
        QThread::msleep(5);
    }
    writer->wait();
    delete writer;
    QVERIFY(!failed);
    QCOMPARE(logged.load(), kItems);

    const QStringList finalRows = allRows(db.DbPath());
    const QStringList finalLog =
        rows(db.DbPath(), QStringLiteral("select * from tb_Log order by ID"));
    QCOMPARE(finalLog.size(), kItems);
    bool sawPartial = false;
    for (int b = 0; b < backups.size(); ++b) {
        QCOMPARE(rows(backups[b], QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        const QStringList log =
            rows(backups[b], QStringLiteral("select * from tb_Log order by ID"));
        QVERIFY2(log.size() >= loggedBefore[b],
                 qPrintable(QStringLiteral("backup %1: %2 rows, %3 written before")
                                .arg(b)
                                .arg(log.size())
                                .arg(loggedBefore[b])));
        // The log rows it holds are the first rows of the final log, unchanged.
        QCOMPARE(log, finalLog.mid(0, log.size()));
        QCOMPARE(rows(backups[b], QStringLiteral("select count(*) from tb_Plan")),
                 QStringList{"40"});
        QCOMPARE(rows(backups[b], QStringLiteral("select HolidayName from tb_Holiday")),
                 QStringList{QStringLiteral("春节")});
        sawPartial = sawPartial || (log.size() > 0 && log.size() < kItems);
    }
    // The last backup, taken after the writer ended, holds every row of every table.
    QString error;
    const QString last = QDir(db.Folder()).filePath(QStringLiteral("最后.dll"));
    QVERIFY2(DatabaseBackup::Backup(db.DbPath(), last, &error), qPrintable(error));
    QCOMPARE(allRows(last), finalRows);
    if (!sawPartial)
        qWarning("no backup fell in the middle of the writes this time");
}

void tst_DatabaseBackup::backupCommandErrors()
{
    FakeClock clock(QDateTime(QDate(2027, 3, 1), QTime(9, 0)));
    FakeDialogs dialogs;
    TestDatabase db;
    db.AddHoliday(QStringLiteral("春节"), QStringLiteral("已启用"), QStringLiteral("2027-02-06"),
                  QStringLiteral("2027-02-13"));

    // Into a folder that does not exist: told, nothing left behind.
    const QString missing = QDir(db.Folder()).filePath(QStringLiteral("无此文件夹/备份.dll"));
    dialogs.Files.push_back(missing);
    BackupDatabaseCommand();
    QCOMPARE(dialogs.FileRequests.size(), 1);
    QVERIFY(dialogs.FileRequests.constFirst().endsWith(QStringLiteral("plan-2027-03-01.dll")));
    QCOMPARE(dialogs.Errors.size(), 1);
    QVERIFY2(dialogs.Errors.constFirst().startsWith(QStringLiteral("备份数据库失败：无法创建“")),
             qPrintable(dialogs.Errors.constFirst()));
    QVERIFY(!QFileInfo::exists(missing));

    // Onto plan.dll itself: refused, the database stays.
    const QByteArray before = fileHash(db.DbPath());
    dialogs.Clear();
    dialogs.Files.push_back(db.DbPath());
    BackupDatabaseCommand();
    QCOMPARE(
        dialogs.Errors,
        QStringList{
            QStringLiteral("备份数据库失败：不能把数据库备份到它自己“%1”。").arg(db.DbPath())});
    QCOMPARE(fileHash(db.DbPath()), before);

    // Over an older backup: replaced whole.
    const QString old = writeBytes(QDir(db.Folder()).filePath(QStringLiteral("旧备份.dll")),
                                   QByteArray(100000, 'x'));
    dialogs.Clear();
    dialogs.Files.push_back(old);
    BackupDatabaseCommand();
    QCOMPARE(dialogs.Infos, QStringList{QStringLiteral("数据库已备份到“%1”。").arg(old)});
    QCOMPARE(allRows(old), allRows(db.DbPath()));
    QVERIFY(DatabaseBackup::CheckPlanDatabase(old).isEmpty());

    // No plan.dll at all: told, nothing created in its place.
    QFile::remove(db.DbPath());
    dialogs.Clear();
    dialogs.Files.push_back(QDir(db.Folder()).filePath(QStringLiteral("新备份.dll")));
    BackupDatabaseCommand();
    QCOMPARE(
        dialogs.Errors,
        QStringList{QStringLiteral("备份数据库失败：数据库文件“%1”不存在。").arg(db.DbPath())});
    QVERIFY(!QFileInfo::exists(db.DbPath()));
    QVERIFY(!QFileInfo::exists(QDir(db.Folder()).filePath(QStringLiteral("新备份.dll"))));
}

void tst_DatabaseBackup::restoreRefusesFileThatIsNoPlanDatabase_data()
{
    QTest::addColumn<QString>("sql"); // builds the chosen database; empty: bytes is the file
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    QTest::addRow("SQLite database without the tables")
        << QStringLiteral("create table other(x)") << QByteArray()
        << QStringLiteral("缺少表 tb_Plan。");
    QTest::addRow("without tb_Log") << QString::fromLatin1(kTables).section(QLatin1Char(';'), 0, 1)
                                    << QByteArray() << QStringLiteral("缺少表 tb_Log。");
    QTest::addRow("tb_Log lacks columns")
        << QString::fromLatin1(kTables).section(QLatin1Char(';'), 0, 1)
               + QStringLiteral(";create table tb_Log(ID, CreateTime, PlanType, Status, PlanName, "
                                "PlayDate, BeginTime, EndTime, LimitBeginDate)")
        << QByteArray() << QStringLiteral("表 tb_Log 缺少列 MusicUrl、LimitEndDate。");
    QTest::addRow("a view is no table")
        << QString::fromLatin1(kTables).section(QLatin1Char(';'), 0, 1)
               + QStringLiteral(";create view tb_Log as select 1 as x")
        << QByteArray()
        << QStringLiteral("表 tb_Log 缺少列 ID、CreateTime、PlanType、Status、"
                          "PlanName、PlayDate、BeginTime、EndTime、MusicUrl、"
                          "LimitBeginDate、LimitEndDate。");
    QTest::addRow("empty file") << QString() << QByteArray() << QStringLiteral("缺少表 tb_Plan。");
    QTest::addRow("text file") << QString() << QByteArray("ID,PlanName\r\n1,早操\r\n")
                               << QStringLiteral("不是 SQLite 数据库（file is not a database）。");
}

// Nothing changes: plan.dll keeps its bytes, no plan.dll.bak appears, nothing is reloaded.
void tst_DatabaseBackup::restoreRefusesFileThatIsNoPlanDatabase()
{
    QFETCH(QString, sql);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    FakeDialogs dialogs;
    TestDatabase db;
    db.AddPlan(kDaily, QStringLiteral("已启用"), QStringLiteral("上课"), QStringLiteral("每天"),
               QStringLiteral("08:00:00"), QStringLiteral("08:01:00"));
    const QByteArray before = fileHash(db.DbPath());

    const QString chosen = QDir(db.Folder()).filePath(QStringLiteral("别的.dll"));
    writeBytes(chosen, bytes);
    if (!sql.isEmpty())
        ExecSql(chosen, sql);
    QCOMPARE(DatabaseBackup::CheckPlanDatabase(chosen), reason);

    dialogs.Files.push_back(chosen);
    dialogs.Answers.push_back(true);
    int reloads = 0;
    QVERIFY(!RestoreDatabaseCommand({}, [&] { ++reloads; }));
    QCOMPARE(
        dialogs.Errors,
        QStringList{QStringLiteral("“%1”不是本程序的数据库，不能用来恢复：%2\r当前数据库没有改变。")
                        .arg(chosen, reason)});
    QVERIFY(dialogs.Questions.isEmpty());
    QCOMPARE(reloads, 0);
    QCOMPARE(fileHash(db.DbPath()), before);
    QVERIFY(!QFileInfo::exists(DatabaseBackup::BakPath(db.DbPath())));
    // Nothing left beside plan.dll either.
    QCOMPARE(QDir(db.Folder()).entryList(QDir::Files).size(), 2);
}

void tst_DatabaseBackup::restoreReplacesKeepsBakAndReloads()
{
    FakeDialogs dialogs;
    TestDatabase db;
    db.AddPlan(kDaily, QStringLiteral("已启用"), QStringLiteral("旧计划"), QStringLiteral("每天"),
               QStringLiteral("08:00:00"), QStringLiteral("08:01:00"));
    const QStringList oldRows = allRows(db.DbPath());

    // Another PC's database: columns in another order and case, one extra column.
    const QString chosen = QDir(db.Folder()).filePath(QStringLiteral("另一台电脑.dll"));
    ExecSql(
        chosen,
        QStringLiteral("create table TB_PLAN(id integer primary key autoincrement, planname, "
                       "PLANTYPE, status, playdate, begintime, endtime, musicurl, limitbegindate, "
                       "limitenddate, Note);"
                       "create table tb_Holiday(ID integer primary key autoincrement, HolidayName, "
                       "Status, BeginDate, EndDate);"
                       "create table tb_Log(ID integer primary key autoincrement, CreateTime, "
                       "PlanType, Status, PlanName, PlayDate, BeginTime, EndTime, MusicUrl, "
                       "LimitBeginDate, LimitEndDate);"
                       "insert into TB_PLAN(planname, PLANTYPE, status, playdate, begintime, "
                       "endtime, musicurl, limitbegindate, limitenddate) values "
                       "('新计划','每天定时播放','已启用','每天','09:00:00','09:01:00','/a.mp3',"
                       "'不限制','不限制');"
                       "insert into tb_Holiday(HolidayName,Status,BeginDate,EndDate) values "
                       "('国庆节','已启用','2027-10-01','2027-10-07');"));
    const QStringList newRows = allRows(chosen);

    dialogs.Files.push_back(chosen);
    dialogs.Answers.push_back(true);
    QStringList seenAtReload;
    QVERIFY(RestoreDatabaseCommand({}, [&] { seenAtReload = allRows(db.DbPath()); }));
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join(u'\n')));
    QCOMPARE(dialogs.Questions.size(), 1);
    QVERIFY(dialogs.Questions.constFirst().contains(chosen));
    QCOMPARE(dialogs.Infos, QStringList{QStringLiteral("数据库已从“%1”恢复，原数据库保留为“%2”。")
                                            .arg(chosen, DatabaseBackup::BakPath(db.DbPath()))});
    QCOMPARE(seenAtReload, newRows);
    QCOMPARE(allRows(db.DbPath()), newRows);
    QCOMPARE(allRows(DatabaseBackup::BakPath(db.DbPath())), oldRows);
    QCOMPARE(rows(db.DbPath(), QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    // The program's own statements work on the restored file.
    QVERIFY(PlanStore::InsertHoliday(QStringLiteral("元旦"), QStringLiteral("2028-01-01"),
                                     QStringLiteral("2028-01-01")));
    QCOMPARE(PlanStore::SelectPlansOfKind(kDaily).RowCount(), 1);
    // The chosen file is left as it was, and no temporary file stays behind.
    QCOMPARE(allRows(chosen), newRows);
    QCOMPARE(QDir(db.Folder()).entryList(QDir::Files).size(), 3);
}

void tst_DatabaseBackup::restoreFromBakSwapsBack()
{
    FakeDialogs dialogs;
    TestDatabase db;
    db.AddHoliday(QStringLiteral("现在"), QStringLiteral("已启用"), QStringLiteral("2027-01-01"),
                  QStringLiteral("2027-01-01"));
    const QString bak = DatabaseBackup::BakPath(db.DbPath());
    ExecSql(bak,
            QString::fromLatin1(kTables)
                + QStringLiteral("insert into tb_Holiday(HolidayName,Status,BeginDate,EndDate) "
                                 "values('以前','已启用','2026-01-01','2026-01-01');"));
    const QStringList now = allRows(db.DbPath());
    const QStringList earlier = allRows(bak);

    dialogs.Files.push_back(bak);
    dialogs.Answers.push_back(true);
    QVERIFY(RestoreDatabaseCommand({}, {}));
    QVERIFY2(dialogs.Errors.isEmpty(), qPrintable(dialogs.Errors.join(u'\n')));
    QCOMPARE(allRows(db.DbPath()), earlier);
    QCOMPARE(allRows(bak), now);
}

void tst_DatabaseBackup::restoreNotConfirmedOrBlockedChangesNothing()
{
    FakeDialogs dialogs;
    TestDatabase db;
    db.AddHoliday(QStringLiteral("现在"), QStringLiteral("已启用"), QStringLiteral("2027-01-01"),
                  QStringLiteral("2027-01-01"));
    const QString chosen = QDir(db.Folder()).filePath(QStringLiteral("备份.dll"));
    ExecSql(chosen, QString::fromLatin1(kTables));
    const QByteArray before = fileHash(db.DbPath());
    int reloads = 0;

    dialogs.Files.push_back(chosen);
    dialogs.Answers.push_back(false);
    QVERIFY(!RestoreDatabaseCommand({}, [&] { ++reloads; }));
    QCOMPARE(dialogs.Questions.size(), 1);
    QVERIFY(dialogs.Errors.isEmpty() && dialogs.Infos.isEmpty());

    dialogs.Clear();
    dialogs.Files.push_back(chosen);
    dialogs.Answers.push_back(true);
    QVERIFY(!RestoreDatabaseCommand([] { return QStringLiteral("正在播放计划。"); },
                                    [&] { ++reloads; }));
    QCOMPARE(dialogs.Errors, QStringList{QStringLiteral("正在播放计划。\r当前数据库没有改变。")});

    QCOMPARE(reloads, 0);
    QCOMPARE(fileHash(db.DbPath()), before);
    QVERIFY(!QFileInfo::exists(DatabaseBackup::BakPath(db.DbPath())));
}

QTEST_GUILESS_MAIN(tst_DatabaseBackup)
#include "tst_DatabaseBackup.moc"
