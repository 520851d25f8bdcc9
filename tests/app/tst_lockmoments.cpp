// plan.dll held by another program (a backup tool, a database viewer) or made read-only, at the
// program's start, at a bell's second and at the end of an item: the bells still sound at their
// second, each log row and once-only status arrives exactly once when the file frees, and the
// timed path never opens a box.
#include "GHelper/Sqlite/WriteJournal.h"
#include "app/ufrmMain.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeServices.h"
#include "common/HeldLock.h"
#include "common/RunAsUser.h"
#include "common/RunLog.h"
#include "common/TestDatabase.h"
#include "common/WindowParts.h"
#include "schedule/Player.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString kOnce = QStringLiteral("一次性定时播放");
const QString kDaily = QStringLiteral("每天定时播放");
const QString kEnabled = QStringLiteral("已启用");
const QString kCompleted = QStringLiteral("成功完成");
const QDate kDay(2026, 12, 14);

enum class LockKind { Exclusive, Immediate, ReadTransaction, ReadOnlyFile, ReadOnlyFolder };
enum class Moment { StartUp, BellSecond, ItemEnd };

// What keeps the program from plan.dll, and its undoing.
class Hold
{
public:
    Hold(LockKind kind, const TestDatabase &db)
        : FKind(kind)
        , FDb(db)
    {}
    ~Hold() { Release(); }

    // holdMs >= 0: a lock that the other program gives up by itself after that long.
    bool Apply(int holdMs = -1)
    {
        switch (FKind) {
        case LockKind::ReadOnlyFile:
            return QFile::setPermissions(FDb.DbPath(), QFile::ReadOwner | QFile::ReadOther);
        case LockKind::ReadOnlyFolder:
            return QFile::setPermissions(FDb.Folder(), QFile::ReadOwner | QFile::ExeOwner);
        default:
            break;
        }
        return FHolder.Take(FKind == LockKind::Exclusive   ? HeldLock::Exclusive
                            : FKind == LockKind::Immediate ? HeldLock::Write
                                                           : HeldLock::Read,
                            holdMs);
    }
    void Release()
    {
        FHolder.Release();
        QFile::setPermissions(FDb.Folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(FDb.DbPath(), QFile::ReadOwner | QFile::WriteOwner);
    }
    bool IsProcessLock() const
    {
        return FKind != LockKind::ReadOnlyFile && FKind != LockKind::ReadOnlyFolder;
    }

private:
    LockKind FKind;
    const TestDatabase &FDb;
    HeldLockProcess FHolder{QStringLiteral(LOCKHOLDER), FDb.DbPath()};
};

struct Open
{
    QString File;
    QString At;
};

} // namespace

class TestLockMoments : public QObject
{
    Q_OBJECT

private slots:
    void bellsPlayAndEveryWriteArrivesOnce_data();
    void bellsPlayAndEveryWriteArrivesOnce();
    void planOfTheStartSecondPlaysAsSoonAsTheListsLoad_data();
    void planOfTheStartSecondPlaysAsSoonAsTheListsLoad();
};

void TestLockMoments::bellsPlayAndEveryWriteArrivesOnce_data()
{
    QTest::addColumn<LockKind>("kind");
    QTest::addColumn<Moment>("moment");
    const std::pair<LockKind, const char *> kinds[] = {
        {LockKind::Exclusive, "exclusive lock"},         {LockKind::Immediate, "immediate lock"},
        {LockKind::ReadTransaction, "read transaction"}, {LockKind::ReadOnlyFile, "read-only file"},
        {LockKind::ReadOnlyFolder, "read-only folder"},
    };
    const std::pair<Moment, const char *> moments[] = {
        {Moment::StartUp, "at start-up"},
        {Moment::BellSecond, "at the bell's second"},
        {Moment::ItemEnd, "at an item's end"},
    };
    for (const auto &[moment, when] : moments)
        for (const auto &[kind, what] : kinds)
            QTest::addRow("%s %s", what, when) << kind << moment;
}

// A once-only and a daily plan ring at 08:00:00: the once-only one until 08:00:03, the daily
// one after it until 08:00:06. At start-up another program's lock lasts one second (shorter than
// a start waits) or until 08:00:07, a read-only file until 08:00:07; at the bell's second the
// hold lasts over that second, at an item's end over both ends.
void TestLockMoments::bellsPlayAndEveryWriteArrivesOnce()
{
    QFETCH(LockKind, kind);
    QFETCH(Moment, moment);

    TestDatabase db;
    FakeDialogs boxes;
    FakeClock clock(QDateTime(kDay, moment == Moment::StartUp ? QTime(8, 0, 0) : QTime(7, 59, 58)));
    const auto music = [&](const QString &name) {
        const QString path = db.Folder() + QLatin1Char('/') + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("ID3");
        return path;
    };
    const QString onceMusic = music(QStringLiteral("once.mp3"));
    const QString dailyMusic = music(QStringLiteral("daily.mp3"));
    const qint64 onceId =
        db.AddPlan(kOnce, kEnabled, QStringLiteral("一次"), QStringLiteral("2026-12-14"),
                   QStringLiteral("08:00:00"), QStringLiteral("08:00:03"), onceMusic);
    db.AddPlan(kDaily, kEnabled, QStringLiteral("每日"), QStringLiteral("每天"),
               QStringLiteral("08:00:00"), QStringLiteral("08:00:06"), dailyMusic);

    Hold hold(kind, db);
    FakeServices fakes;
    fakes.Player->SetNextLength(60000); // the end times end the items
    QList<Open> opens;
    QElapsedTimer sinceBell;
    qint64 soundedAfterMs = -1;
    connect(fakes.Player, &TMediaPlayer::Loaded, this, [&] {
        opens << Open{QFileInfo(fakes.Player->FileName()).fileName(),
                      clock.Now().toString(QStringLiteral("HH:mm:ss"))};
        if (soundedAfterMs < 0 && sinceBell.isValid())
            soundedAfterMs = sinceBell.elapsed();
    });

    TfrmMain w(fakes.Take());
    w.CreateOtherWindows();
    // Time moves only when the test says so.
    for (QTimer *t : {Part<QTimer>(w, "tmrDateTime"), Part<QTimer>(w, "tmrCheckPlan"),
                      Part<QTimer>(w, "tmrCheckPlaying"), Part<QTimer>(w, "tmrShutdown")})
        t->stop();
    // One simulated second: the countdown's tick, then the passes and queue checks.
    const auto second = [&] {
        w.Player->tmrMusicPlayTimeTimer();
        for (int pass = 0; pass < 3; ++pass) {
            emit Part<QTimer>(w, "tmrCheckPlan")->timeout({});
            emit Part<QTimer>(w, "tmrCheckPlaying")->timeout({});
        }
        QCoreApplication::processEvents();
        clock.AdvanceSeconds(1);
    };
    const auto now = [&] { return clock.Now().time(); };

    if (moment == Moment::StartUp) {
        QVERIFY(hold.Apply(hold.IsProcessLock() ? 1000 : -1));
        sinceBell.start();
    }
    w.show();
    QVERIFY(!Part<QTimer>(w, "tmrLoadRetry")->isActive());
    QCOMPARE(w.Lists.vstDay.GetRowCount(), 1);
    // Started in the bells' second, the first pass has queued both already.
    QCOMPARE(w.Lists.vstOnce.GetRowCount(), moment == Moment::StartUp ? 0 : 1);
    QCOMPARE(w.Lists.vstPlaying.GetRowCount(), moment == Moment::StartUp ? 2 : 0);

    const QString journalFile = TWriteJournal::Instance().FilePath();
    while (now() < QTime(8, 0, 14)) {
        if (moment == Moment::BellSecond && now() == QTime(8, 0, 0)) {
            QVERIFY(hold.Apply());
            sinceBell.start();
        }
        if (moment == Moment::ItemEnd && now() == QTime(8, 0, 3))
            QVERIFY(hold.Apply());
        second();
        if (moment == Moment::ItemEnd && now() == QTime(8, 0, 4)
            && kind != LockKind::ReadOnlyFolder)
            QVERIFY2(QFile::exists(journalFile), "the kept writes are not beside plan.dll");
        // A lock at start-up may have ended by itself already.
        const bool releaseNow = (moment == Moment::BellSecond && now() == QTime(8, 0, 1))
                                || (moment != Moment::BellSecond && now() == QTime(8, 0, 7));
        if (releaseNow)
            hold.Release();
    }
    hold.Release();

    QStringList opened;
    for (const Open &o : std::as_const(opens))
        opened << o.File + QLatin1Char('@') + o.At;
    QCOMPARE(opened, (QStringList{"once.mp3@08:00:00", "daily.mp3@08:00:03"}));
    QCOMPARE(
        RunLog::Rows(db.DbPath(), QStringLiteral("PlanName || '|' || Status || '|' || CreateTime")),
        (QStringList{"一次|成功完成|2026-12-14 08:00:03", "每日|成功完成|2026-12-14 08:00:06"}));
    QCOMPARE(db.Column(QStringLiteral("select Status from tb_Plan where ID = %1").arg(onceId)),
             QStringList{kCompleted});
    QCOMPARE(TWriteJournal::Instance().Pending(), 0);
    QVERIFY(!QFile::exists(journalFile));
    QCOMPARE(w.Lists.vstLog.GetRowCount(), 2);
    QCOMPARE(boxes.Messages + boxes.Errors + boxes.Infos + boxes.Questions, QStringList());
    QVERIFY(!QApplication::activeModalWidget());
    if (moment != Moment::ItemEnd)
        qInfo("the first bell opened %lld ms after its pass began", soundedAfterMs);
}

void TestLockMoments::planOfTheStartSecondPlaysAsSoonAsTheListsLoad_data()
{
    QTest::addColumn<int>("startMs");  // when the program starts, after 08:00:00
    QTest::addColumn<int>("loadedMs"); // when its lists have loaded
    QTest::addRow("loaded within the second") << 900 << 950;
    QTest::addRow("loading ran into the next second") << 900 << 1400;
    QTest::addRow("a lock on plan.dll held the start for three seconds") << 100 << 3100;
}

// No timer has ticked yet: the start itself runs the first pass.
void TestLockMoments::planOfTheStartSecondPlaysAsSoonAsTheListsLoad()
{
    QFETCH(int, startMs);
    QFETCH(int, loadedMs);
    TestDatabase db;
    FakeDialogs boxes;
    FakeClock clock(QDateTime(kDay, QTime(8, 0, 0).addMSecs(startMs)));
    const QString path = db.Folder() + QStringLiteral("/bell.mp3");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("ID3");
    f.close();
    db.AddPlan(kDaily, kEnabled, QStringLiteral("早铃"), QStringLiteral("每天"),
               QStringLiteral("08:00:00"), QStringLiteral("08:01:00"), path);

    FakeServices fakes;
    TfrmMain w(fakes.Take());
    w.CreateOtherWindows();
    for (QTimer *t : {Part<QTimer>(w, "tmrDateTime"), Part<QTimer>(w, "tmrCheckPlan"),
                      Part<QTimer>(w, "tmrCheckPlaying"), Part<QTimer>(w, "tmrShutdown")})
        t->stop();
    clock.Set(QDateTime(kDay, QTime(8, 0, 0).addMSecs(loadedMs)));
    w.show();
    QCOMPARE(w.Lists.vstPlaying.GetRowCount(), 1);
    QCOMPARE(fakes.Player->Calls.count(QStringLiteral("SetFileName:") + path), 1);
    QCOMPARE(boxes.Messages + boxes.Errors, QStringList());
}

int main(int argc, char *argv[])
{
    DropRootRights();
    QApplication app(argc, argv);
    TestLockMoments test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lockmoments.moc"
