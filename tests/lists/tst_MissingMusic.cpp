// Plans whose music file cannot be played are marked in the lists (the 播放内容 cell red, the
// reason as its tooltip) and counted, when the lists load and when a day begins.
#include "GHelper/Sqlite/PlanRecords.h"
#include "common/FakeClock.h"
#include "common/RunAsUser.h"
#include "lists/MainLists.h"
#include "lists/MissingMusicCheck.h"

#include <QBrush>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

void addPlan(TVirtualTreeAdapter &list, int id, const QString &music)
{
    list.AddRows(1);
    const int row = list.GetRowCount() - 1;
    list.SetCell(PlanCol::ID, row, QString::number(id));
    list.SetCell(PlanCol::PlanName, row, QStringLiteral("计划%1").arg(id));
    list.SetCell(PlanCol::MusicUrl, row, music);
}

QVariant cell(const TVirtualTreeAdapter &list, int row, int role)
{
    return list.Model()->data(list.Model()->index(row, PlanCol::MusicUrl), role);
}

bool red(const TVirtualTreeAdapter &list, int row)
{
    const QVariant colour = cell(list, row, Qt::ForegroundRole);
    return colour.isValid() && colour.value<QBrush>().color() == QColor(255, 0, 0);
}

QString makeFile(const QString &folder, const QString &kind)
{
    const QString path = QDir(folder).filePath(QStringLiteral("铃声 %1.mp3").arg(kind));
    if (kind == QLatin1String("folder")) {
        QDir().mkpath(path);
    } else if (kind != QLatin1String("missing")) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(kind == QLatin1String("empty") ? "" : "ID3");
        file.close();
        if (kind == QLatin1String("unreadable"))
            QFile::setPermissions(path, QFileDevice::WriteOwner);
    }
    return path;
}

} // namespace

class tst_MissingMusic : public QObject
{
    Q_OBJECT

private slots:
    void eachPlanIsMarkedByItsFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // empty: the plan is not marked
        QTest::addRow("a file that is there") << "present"
                                              << "";
        QTest::addRow("a file that is gone") << "missing"
                                             << "不存在";
        QTest::addRow("a folder in its place") << "folder"
                                               << "无法读取";
        QTest::addRow("an empty file") << "empty"
                                       << "空文件";
        QTest::addRow("a file the user may not read") << "unreadable"
                                                      << "无法读取";
    }

    void eachPlanIsMarkedByItsFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString present = makeFile(dir.path(), QStringLiteral("present"));
        const QString path = makeFile(dir.path(), kind);
        TMainLists lists;
        lists.SetupColumns();
        // The plan sits between two good ones, under an ID that is not its row.
        addPlan(lists.vstWeek, 41, present);
        addPlan(lists.vstWeek, 7, path);
        addPlan(lists.vstWeek, 13, present);
        TMissingMusicCheck check(lists);
        QSignalSpy reports(&check, &TMissingMusicCheck::Report);

        const bool marked = !reason.isEmpty();
        QCOMPARE(check.Check(), marked ? 1 : 0);
        QCOMPARE(red(lists.vstWeek, 1), marked);
        QVERIFY(!red(lists.vstWeek, 0));
        QVERIFY(!red(lists.vstWeek, 2));
        const QString tip = cell(lists.vstWeek, 1, Qt::ToolTipRole).toString();
        if (marked) {
            QVERIFY2(tip.contains(reason) && tip.contains(path), qPrintable(tip));
            QCOMPARE(reports.size(), 1);
            QVERIFY(reports[0][0].toString().contains(QStringLiteral("有 1 个计划")));
        } else {
            QCOMPARE(tip, path);
            QCOMPARE(reports.size(), 0);
        }
        // The cell still shows its path; other columns keep their own colours and tips.
        QCOMPARE(cell(lists.vstWeek, 1, Qt::DisplayRole).toString(), path);
        const QModelIndex name = lists.vstWeek.Model()->index(1, PlanCol::PlanName);
        QCOMPARE(name.data(Qt::ToolTipRole).toString(), QStringLiteral("计划7"));
        QVERIFY(!name.data(Qt::ForegroundRole).isValid());
    }

    // One file shared by plans of every kind counts each plan; a file that comes back, or a
    // plan sorted to another row, takes its mark with it.
    void countIsOfPlansAndFollowsTheFiles()
    {
        QTemporaryDir dir;
        const QString gone = makeFile(dir.path(), QStringLiteral("missing"));
        const QString there = makeFile(dir.path(), QStringLiteral("present"));
        TMainLists lists;
        lists.SetupColumns();
        addPlan(lists.vstOnce, 3, gone);
        addPlan(lists.vstDay, 9, there);
        addPlan(lists.vstDay, 2, gone);
        addPlan(lists.vstMonth, 16, gone);
        TMissingMusicCheck check(lists);
        QSignalSpy reports(&check, &TMissingMusicCheck::Report);
        QCOMPARE(check.Check(), 3);
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports[0][0].toString().contains(QStringLiteral("有 3 个计划")),
                 qPrintable(reports[0][0].toString()));
        QVERIFY(red(lists.vstOnce, 0) && red(lists.vstMonth, 0));
        lists.vstDay.HeaderClick(PlanCol::ID, Qt::LeftButton); // 9 before 2
        QCOMPARE(lists.vstDay.GetCell(PlanCol::ID, 1), QStringLiteral("2"));
        QVERIFY(!red(lists.vstDay, 0));
        QVERIFY(red(lists.vstDay, 1));

        QVERIFY(QFile::copy(there, gone));
        QCOMPARE(check.Check(), 0);
        QCOMPARE(reports.size(), 1);
        QVERIFY(!red(lists.vstOnce, 0) && !red(lists.vstDay, 1) && !red(lists.vstMonth, 0));
    }

    // A file that goes during the day is found when the next day begins, with no load.
    void newDayChecksAgain()
    {
        FakeClock clock(QDateTime(QDate(2026, 9, 1), QTime(23, 59, 59, 600)));
        QTemporaryDir dir;
        const QString path = makeFile(dir.path(), QStringLiteral("present"));
        TMainLists lists;
        lists.SetupColumns();
        addPlan(lists.vstDay, 5, path);
        TMissingMusicCheck check(lists);
        QSignalSpy reports(&check, &TMissingMusicCheck::Report);
        QCOMPARE(check.Check(), 0);
        QVERIFY(QFile::remove(path));
        clock.Set(QDateTime(QDate(2026, 9, 2), QTime(0, 0, 1, 300)));
        QVERIFY(reports.wait(5000));
        QCOMPARE(check.Missing(), 1);
        QVERIFY(red(lists.vstDay, 0));
    }
};

int main(int argc, char *argv[])
{
    DropRootRights(); // root reads every file, whatever its mode
    QCoreApplication app(argc, argv);
    tst_MissingMusic test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MissingMusic.moc"
