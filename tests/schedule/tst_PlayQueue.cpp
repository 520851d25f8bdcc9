/*
 * Exercises the play queue held by the main window's lists: plan fields are enqueued, read back by
 * index, looked up, removed and taken from the head. Each test builds a fresh Fixture whose three
 * items have begin times out of ID order, so sorting the playing grid by begin time visibly
 * reorders what At, Head, TakeHead and FirstPlaying return. The tests expect the queue's index
 * order to follow the rows as the grid shows them, not the order of the Enqueue calls. The last
 * pair checks QueueKey, the identity by which two queued bells are told apart.
 */
#include "GHelper/Sqlite/PlanRecords.h"
#include "lists/MainLists.h"
#include "schedule/PlayQueue.h"

#include <QTest>

namespace {

// Kind and status texts are derived from the enums, so comparisons match whatever the queue and
// grid store.
const QString kDaily = PlanKindText(PlanKind::Daily);
const QString kOnce = PlanKindText(PlanKind::Once);
const QString kWaiting = PlanStatusText(PlanStatus::Waiting);
const QString kPlaying = PlanStatusText(PlanStatus::Playing);

// Builds an enabled every-day plan ending at 23:00:00. The music path is derived from the ID, e.g.
// 41 gives /music/41.mp3.
PlanFields Plan(const QString &kind, int id, const QString &name, const QString &begin)
{
    PlanFields plan;
    plan.ID = QString::number(id);
    plan.PlanType = kind;
    // Stored as Enabled here; the first test expects Enqueue to replace this with the waiting
    // status.
    plan.Status = PlanStatusText(PlanStatus::Enabled);
    plan.PlanName = name;
    plan.PlayDate = PlanText::EveryDay;
    plan.BeginTime = begin;
    plan.EndTime = QStringLiteral("23:00:00");
    plan.MusicUrl = QStringLiteral("/music/%1.mp3").arg(id);
    return plan;
}

// The queue over the window's list, with three items of scattered IDs.
struct Fixture
{
    TMainLists lists;
    // A reference into lists, so lists must be declared first, because members are built in
    // declaration order.
    TPlayQueue &queue = lists.Queue;

    Fixture()
    {
        // Columns come before any Enqueue; the tests read enqueued items back from vstPlaying's
        // cells.
        lists.SetupColumns();
        // Enqueue order is 乙, 甲, 丙 while begin seconds run 03, 01, 02. An ascending BeginTime sort
        // gives 甲, 丙, 乙 and a descending one gives 乙, 丙, 甲.
        queue.Enqueue(Plan(kDaily, 41, QStringLiteral("乙"), QStringLiteral("08:00:03")));
        queue.Enqueue(Plan(kOnce, 7, QStringLiteral("甲"), QStringLiteral("08:00:01")));
        queue.Enqueue(Plan(kDaily, 130, QStringLiteral("丙"), QStringLiteral("08:00:02")));
    }
    // Names in queue index order, which after a sort is the grid's shown order.
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < queue.Count(); ++i)
            names << queue.At(i)->PlanName;
        return names;
    }
};

} // namespace

class tst_PlayQueue : public QObject
{
    Q_OBJECT

private slots:
    void enqueuedItemsWaitInOrder();
    void headIsTheFirstRowTheOperatorSees();
    void removeHandsBackTheItem_data();
    void removeHandsBackTheItem();
    void firstPlayingIsFoundAnywhere();
    void queueKeyTellsBellsApart_data();
    void queueKeyTellsBellsApart();
};

// Each item arrives "等待播放" whatever its stored status, numbered, with its fields whole.
void tst_PlayQueue::enqueuedItemsWaitInOrder()
{
    Fixture f;
    QCOMPARE(f.queue.Count(), 3);
    QCOMPARE(f.Names(), (QStringList{"乙", "甲", "丙"}));
    PlanFields expected = Plan(kOnce, 7, QStringLiteral("甲"), QStringLiteral("08:00:01"));
    expected.Status = kWaiting;
    QCOMPARE(*f.queue.At(1), expected);
    // The No column is 1-based: the third row shows 3.
    QCOMPARE(f.lists.vstPlaying.GetCell(PlanCol::No, 2), QStringLiteral("3"));
    // Contains matches kind and ID together. ID 7 is a once-only plan, so the daily lookup fails.
    QVERIFY(f.queue.Contains(kOnce, QStringLiteral("7")));
    QVERIFY(!f.queue.Contains(kDaily, QStringLiteral("7")));
    // Indexes past the end or below zero yield a null pointer.
    QVERIFY(!f.queue.At(3));
    QVERIFY(!f.queue.At(-1));
}

// The operator may sort the queue in the window: the head is the row shown first.
void tst_PlayQueue::headIsTheFirstRowTheOperatorSees()
{
    Fixture f;
    // The first click puts 乙 (08:00:03) on top. The second click reverses to ascending, with 甲
    // (08:00:01) first, and Head follows it.
    f.lists.vstPlaying.HeaderClick(PlanCol::BeginTime, Qt::LeftButton); // descending first
    QCOMPARE(f.lists.vstPlaying.GetCell(PlanCol::PlanName, 0), QStringLiteral("乙"));
    f.lists.vstPlaying.HeaderClick(PlanCol::BeginTime, Qt::LeftButton);
    QCOMPARE(f.lists.vstPlaying.GetCell(PlanCol::PlanName, 0), QStringLiteral("甲"));
    QCOMPARE(f.queue.Head()->PlanName, QStringLiteral("甲"));

    // The status set through the queue is carried by the item TakeHead hands back. After the take,
    // 丙 and 乙 remain in ascending begin-time order.
    f.queue.SetStatus(0, PlanStatus::Playing);
    const auto head = f.queue.TakeHead();
    QVERIFY(head);
    QCOMPARE(head->ID, QStringLiteral("7"));
    QCOMPARE(head->Status, kPlaying);
    QCOMPARE(f.Names(), (QStringList{"丙", "乙"}));
}

void tst_PlayQueue::removeHandsBackTheItem_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("removed"); // empty: nothing removed
    QTest::addColumn<QStringList>("left");
    QTest::addRow("head") << 0 << "乙" << QStringList{"甲", "丙"};
    QTest::addRow("last") << 2 << "丙" << QStringList{"乙", "甲"};
    // Both the row past the end and the -1 used when no row is focused return null and leave all
    // three items.
    QTest::addRow("past the end") << 3 << "" << QStringList{"乙", "甲", "丙"};
    QTest::addRow("no row focused") << -1 << "" << QStringList{"乙", "甲", "丙"};
}

void tst_PlayQueue::removeHandsBackTheItem()
{
    QFETCH(int, row);
    QFETCH(QString, removed);
    QFETCH(QStringList, left);
    Fixture f;
    const auto item = f.queue.Remove(row);
    QCOMPARE(item ? item->PlanName : QString(), removed);
    QCOMPARE(f.Names(), left);
}

// The tray says what plays: the row marked "正在播放", also when sorted away from the head.
void tst_PlayQueue::firstPlayingIsFoundAnywhere()
{
    Fixture f;
    QVERIFY(!f.queue.FirstPlaying());
    // Row 2 is 丙. The descending sort below moves it to the middle and puts 乙 at the head, yet
    // FirstPlaying still finds 丙 by its status, not its position.
    f.queue.SetStatus(2, PlanStatus::Playing);
    QCOMPARE(f.queue.FirstPlaying()->PlanName, QStringLiteral("丙"));
    f.lists.vstPlaying.HeaderClick(PlanCol::BeginTime, Qt::LeftButton);
    QCOMPARE(f.queue.FirstPlaying()->PlanName, QStringLiteral("丙"));
    QCOMPARE(f.queue.Head()->PlanName, QStringLiteral("乙"));
}

// The scan, the player and the end log know a bell by this key: by kind, ID and begin second.
void tst_PlayQueue::queueKeyTellsBellsApart_data()
{
    QTest::addColumn<PlanFields>("a");
    QTest::addColumn<PlanFields>("b");
    QTest::addColumn<bool>("same");

    // The first two rows differ only in fields outside the key, so their keys must compare equal.
    const PlanFields bell = Plan(kDaily, 41, QStringLiteral("乙"), QStringLiteral("08:00:03"));
    PlanFields renamed = bell;
    renamed.PlanName = QStringLiteral("丙");
    renamed.Status = kWaiting;
    renamed.MusicUrl = QStringLiteral("/music/other.mp3");
    QTest::addRow("one bell") << bell << bell << true;
    QTest::addRow("another name, status and music") << bell << renamed << true;
    QTest::addRow("another ID") << bell
                                << Plan(kDaily, 42, QStringLiteral("乙"),
                                        QStringLiteral("08:00:03"))
                                << false;
    QTest::addRow("another kind") << bell
                                  << Plan(kOnce, 41, QStringLiteral("乙"),
                                          QStringLiteral("08:00:03"))
                                  << false;
    QTest::addRow("another second")
        << bell << Plan(kDaily, 41, QStringLiteral("乙"), QStringLiteral("08:00:04")) << false;
    // Joined without a separator, ID 1 with 23:00:00 and ID 12 with 3:00:00 would both read
    // 123:00:00; the key must keep them apart.
    QTest::addRow("ID and time run together")
        << Plan(kDaily, 1, QStringLiteral("乙"), QStringLiteral("23:00:00"))
        << Plan(kDaily, 12, QStringLiteral("乙"), QStringLiteral("3:00:00")) << false;
}

void tst_PlayQueue::queueKeyTellsBellsApart()
{
    QFETCH(PlanFields, a);
    QFETCH(PlanFields, b);
    QFETCH(bool, same);
    QCOMPARE(QueueKey(a) == QueueKey(b), same);
}

QTEST_GUILESS_MAIN(tst_PlayQueue)
#include "tst_PlayQueue.moc"
