/*
 * Tests the main window's list exchange: the menus' CSV and holiday-calendar import and export
 * items, and the settings dialog's database backup and restore buttons. Each test builds its world
 * in the same order: a fixed clock, a seeded test database, fake message and file boxes, and only
 * then the shown window, so the window loads the seeded rows at its start. File choices and yes
 * answers are queued on the fake boxes before an item is triggered. The boxes also record every
 * request, info and error, which the tests read afterwards. Imports and the database jobs finish
 * on the event loop, so their results are awaited with QTRY before the lists are checked.
 */
#include "GHelper/Sqlite/ProfileStore.h"
#include "app/ufrmMain.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/FakeServices.h"
#include "common/RunLog.h"
#include "common/ShownWindow.h"
#include "common/TestDatabase.h"
#include "common/WindowParts.h"
#include "exchange/DatabaseBackup.h"
#include "exchange/DatabaseJob.h"
#include "settings/ufrmSetting.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

namespace {
// Plan type and status texts as the database stores them: kOnce and kDaily go in as the plan type
// of seeded rows, and kEnabled as their status and as the expected holiday Status cell.
const QString kOnce = QStringLiteral("一次性定时播放");
const QString kDaily = QStringLiteral("每天定时播放");
const QString kEnabled = QStringLiteral("已启用");

// Flattens a menu into its captions in menu order, with each separator written as "-", so a whole
// layout compares in one QCOMPARE.
QStringList captions(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Reads one column down every row and sorts it, so the checks hold whatever order the list shows
// its rows in; an empty list gives an empty QStringList.
QStringList column(const TVirtualTreeAdapter &list, int col)
{
    QStringList out;
    for (int row = 0; row < list.GetRowCount(); ++row)
        out << list.GetCell(col, row);
    out.sort();
    return out;
}

// A click on 备份数据库 or 恢复数据库 starts a job that ends on the event loop; while it runs
// neither button starts another.
void clickAndWaitForTheJob(TfrmSetting *dialog, QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    // Checked right after the click, before any event loop has run, so the job is seen while it is
    // still going and both buttons are seen disabled.
    QVERIFY(TDatabaseJob::Instance().Busy());
    QVERIFY(!dialog->btnBackup->isEnabled());
    QVERIFY(!dialog->btnRestore->isEnabled());
    // Spins the event loop until the job reports done, for at most 60000 ms; only then must both
    // buttons be enabled again.
    QTRY_VERIFY_WITH_TIMEOUT(!TDatabaseJob::Instance().Busy(), 60000);
    QVERIFY(dialog->btnBackup->isEnabled());
    QVERIFY(dialog->btnRestore->isEnabled());
}

// 恢复数据库 in the settings dialog with the chosen file, answered yes.
void restoreFromTheSettingsDialog(TfrmMain &w, FakeDialogs &boxes, const QString &chosen)
{
    // Shown first, as the operator would have it open when clicking the button.
    auto *dialog = Part<TfrmSetting>(w, "frmSetting");
    dialog->show();
    // Queued before the click, because the click is what asks for the file and then for
    // confirmation; the queued yes goes to that question.
    boxes.Files.push_back(chosen);
    boxes.Answers.push_back(true);
    clickAndWaitForTheJob(dialog, dialog->btnRestore);
}

} // namespace

class tst_exchangewindow : public QObject
{
    Q_OBJECT

private slots:
    // The new items come after every item the menus had, each list with its own export.
    void menusKeepTheirItemsAndGainExchangeItems()
    {
        // The database exists before the window so the window starts on it; this test seeds
        // nothing and checks only layouts and captions.
        TestDatabase db;
        FakeDialogs boxes;
        ShownWindow s;
        TfrmMain &w = s.w;
        // The layout shared by the four plan menus, with the separators as "-".
        const QStringList plan = {
            "试听", "立即播放", "-",        "添加",     "修改", "删除",     "-", "启用",    "禁用",
            "-",    "启用全部", "禁用全部", "删除全部", "-",    "导入 CSV", "-", "导出 CSV"};
        for (QMenu *m : {Part<QMenu>(w, "pmOnce"), Part<QMenu>(w, "pmDay"),
                         Part<QMenu>(w, "pmWeek"), Part<QMenu>(w, "pmMonth")})
            QCOMPARE(captions(m), plan);
        QCOMPARE(captions(Part<QMenu>(w, "pmHoliday")),
                 (QStringList{"添加", "修改", "删除", "-", "启用", "禁用", "-", "启用全部",
                              "禁用全部", "删除全部", "-", "导入节假日 (.ics)", "-", "导出 CSV"}));
        // The calendar's, with the forms of its 规则 column at hand.
        QMenu *calendar = Part<QMenu>(w, "pmProfileDay");
        QCOMPARE(captions(calendar),
                 (QStringList{"添加", "修改", "删除", "-", "启用", "禁用", "-", "启用全部",
                              "禁用全部", "删除全部", "-", "导入 CSV", "-", "导出 CSV"}));
        // The tooltips of the calendar's items show only because the menu has tooltips turned on.
        QVERIFY(calendar->toolTipsVisible());
        // Both the import and the export item carry an example of the cycle form in their tooltip.
        for (const char *item : {"mniImportCsvProfileDay", "mniExportCsvProfileDay"})
            QVERIFY(Part<QAction>(w, item)->toolTip().contains(
                QStringLiteral("每 2 周的第 1 周（自 2026-09-07 所在周起）")));
        QCOMPARE(captions(Part<QMenu>(w, "pmLog")),
                 (QStringList{"显示今天运行日志", "显示全部运行日志", "删除全部运行日志", "-",
                              "导出 CSV"}));
        // Both buttons belong to the settings dialog, which the window creates at start.
        QCOMPARE(Part<TfrmSetting>(w, "frmSetting")->btnBackup->text(),
                 QStringLiteral("备份数据库"));
        QCOMPARE(Part<TfrmSetting>(w, "frmSetting")->btnRestore->text(),
                 QStringLiteral("恢复数据库"));
    }

    // Each list's export writes that list, through the window's own menu item.
    void exportFromEachMenuWritesItsList_data()
    {
        // Per row: the action's object name, the file name the save box must suggest, the file's
        // header line, and text that must stand as whole fields in the one data row.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("name");
        // Shared by the once-only and daily rows; the daily file adds one more column to it.
        const QString planHeader = QStringLiteral("序号,计划状态,计划名称,播放日期,开始时间,"
                                                  "结束时间,播放内容,开始限制日期,结束限制日期");
        // The name holds a comma, so its field is written inside double quotes.
        QTest::addRow("once") << "mniExportCsvOnce"
                              << "一次性定时播放.csv" << planHeader << "\"考试,第一场\"";
        // A repeating plan's file also names its day profile.
        QTest::addRow("daily") << "mniExportCsvDay"
                               << "每天定时播放.csv" << planHeader + QStringLiteral(",作息方案")
                               << "\"早操 \"\"广播\"\"\"";
        // A name with neither comma nor quote is written bare.
        QTest::addRow("holiday") << "mniExportCsvHoliday"
                                 << "节假日.csv"
                                 << "序号,状态,节假日名称,开始日期,结束日期"
                                 << "国庆节";
        // The run log's file also names each row's kind; its captions carry no blanks.
        QTest::addRow("log") << "mniExportCsvLog"
                             << "运行日志.csv"
                             << "序号,消息生成时间,计划类型,计划状态,计划名称,播放日期,开始时间,"
                                "结束时间,播放内容,开始限制日期,结束限制日期"
                             << "每天定时播放,成功完成,\"早操 \"\"广播\"\"\"";
        // The calendar's rule in full: a cycle with the day it is counted from.
        QTest::addRow("calendar") << "mniExportCsvProfileDay"
                                  << "作息日历.csv"
                                  << "序号,状态,名称,作息方案,开始日期,结束日期,规则"
                                  << "单周,常规作息,2027-03-01,2027-06-30,每 2 周的第 1 周（自 "
                                     "2027-03-03 所在周起）";
    }
    void exportFromEachMenuWritesItsList()
    {
        QFETCH(QString, item);
        QFETCH(QString, suggested);
        QFETCH(QString, header);
        QFETCH(QString, name);
        // The clock sits a day before the once-only plan's date, so that plan is still one to play
        // when the window loads.
        FakeClock clock(QDateTime(QDate(2027, 3, 1), QTime(9, 0)));
        TestDatabase db;
        db.AddPlan(kOnce, kEnabled, QStringLiteral("考试,第一场"), QStringLiteral("2027-03-02"),
                   QStringLiteral("08:00:00"), QStringLiteral("08:01:00"));
        // The name holds double quotes; in the file each is doubled and the whole field is quoted,
        // giving "早操 ""广播""".
        db.AddPlan(kDaily, kEnabled, QStringLiteral("早操 \"广播\""), QStringLiteral("每天"),
                   QStringLiteral("08:00:00"), QStringLiteral("08:01:00"));
        db.AddHoliday(QStringLiteral("国庆节"), kEnabled, QStringLiteral("2027-10-01"),
                      QStringLiteral("2027-10-07"));
        // Every second week counted from the week of 2027-03-03; the export writes this rule as 每
        // 2 周的第 1 周（自 2027-03-03 所在周起）.
        ProfileStore::TDayRule cycle;
        cycle.EveryWeeks = 2;
        cycle.CycleStart = QStringLiteral("2027-03-03");
        // RegularId appears in the exported row as 常规作息, the row's 作息方案 field.
        Required(ProfileStore::InsertProfileDay(ProfileStore::RegularId, QStringLiteral("单周"),
                                                QStringLiteral("2027-03-01"),
                                                QStringLiteral("2027-06-30"), cycle));
        // Written with plain SQL; the log export's expected fields, type, status and quoted name,
        // come from this row.
        db.Exec(QStringLiteral(
            "insert into tb_Log(CreateTime,PlanType,Status,PlanName,PlayDate,BeginTime,EndTime,"
            "MusicUrl,LimitBeginDate,LimitEndDate) values('2027-03-01 08:01:00','每天定时播放',"
            "'成功完成','早操 \"广播\"','每天','08:00:00','08:01:00','/a.mp3','不限制','不限制')"));
        FakeDialogs boxes;
        ShownWindow s;
        auto *action = s.w.findChild<QAction *>(item);
        QVERIFY(action);
        // Inside the test database's folder, which goes away with the test.
        const QString path = QDir(db.Folder()).filePath(QStringLiteral("导出.csv"));
        boxes.Files.push_back(path);
        action->trigger();
        // The save box's request ends with "|" and the suggested name, so the suggestion can be
        // checked without its folder.
        QVERIFY(boxes.FileRequests.constFirst().endsWith(QLatin1Char('|') + suggested));
        // Exactly one info box follows a successful export.
        QCOMPARE(boxes.Infos.size(), 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file starts with the UTF-8 byte order mark.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // The three mark bytes are dropped and lines split on CR LF; a file ending in CR LF gives
        // an empty last piece.
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 3); // header, one row, and the empty text after the last CR LF
        QCOMPARE(lines[0], header);
        // Commas are put on both sides of the name and one after the line, so only whole fields
        // match, the last one too; for the holiday, "1,已启用,国庆节,2027-10-01,2027-10-07," contains
        // ",国庆节,".
        QVERIFY2((lines[1] + QLatin1Char(',')).contains(QLatin1Char(',') + name + QLatin1Char(',')),
                 qPrintable(lines[1]));
    }

    void importThroughHolidayMenuReloadsTheList()
    {
        FakeClock clock(QDateTime(QDate(2027, 3, 1), QTime(9, 0)));
        TestDatabase db;
        FakeDialogs boxes;
        ShownWindow s;
        TfrmMain &w = s.w;
        // Two all-day events: 劳动节 from 20270501 with DTEND 20270506, and 劳动节补班 on 20270508 with no
        // DTEND.
        const QString ics = QDir(db.Folder()).filePath(QStringLiteral("校历.ics"));
        QFile file(ics);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//ZH\r\n"
                   "BEGIN:VEVENT\r\nUID:1\r\nDTSTAMP:20270101T000000Z\r\nSUMMARY:劳动节\r\n"
                   "DTSTART;VALUE=DATE:20270501\r\nDTEND;VALUE=DATE:20270506\r\nEND:VEVENT\r\n"
                   "BEGIN:VEVENT\r\nUID:2\r\nDTSTAMP:20270101T000000Z\r\nSUMMARY:劳动节补班\r\n"
                   "DTSTART;VALUE=DATE:20270508\r\nEND:VEVENT\r\n"
                   "END:VCALENDAR\r\n");
        file.close();
        boxes.Files.push_back(ics);
        // The yes goes to the single question the import asks, which is counted below.
        boxes.Answers.push_back(true);
        w.findChild<QAction *>(QStringLiteral("mniImportIcsHoliday"))->trigger();
        // The file is read off the window's thread; the box comes when it is done.
        QTRY_COMPARE(boxes.Infos,
                     QStringList{QStringLiteral("已导入 1 个节假日，跳过 0 个重复的节假日。\r"
                                                "已将 1 个调休上班日添加到作息日历。")});
        // The make-up Saturday is in the calendar's tab, run as the Wednesday off before it.
        QCOMPARE(boxes.Questions.size(), 1);
        // The make-up day goes to the calendar list rather than to the holiday list.
        QCOMPARE(w.Lists.vstProfileDay.GetRowCount(), 1);
        QCOMPARE(w.Lists.vstProfileDay.GetCell(ProfileDayCol::BeginDate, 0),
                 QStringLiteral("2027-05-08"));
        QCOMPARE(w.Lists.vstProfileDay.GetCell(ProfileDayCol::Rule, 0),
                 QStringLiteral("调休上班（按周三）"));
        QCOMPARE(w.Lists.vstHoliday.GetRowCount(), 1);
        QCOMPARE(w.Lists.vstHoliday.GetCell(HolidayCol::HolidayName, 0), QStringLiteral("劳动节"));
        QCOMPARE(w.Lists.vstHoliday.GetCell(HolidayCol::BeginDate, 0),
                 QStringLiteral("2027-05-01"));
        // DTEND of a date event is exclusive in iCalendar, so 20270506 becomes an end date of
        // 2027-05-05.
        QCOMPARE(w.Lists.vstHoliday.GetCell(HolidayCol::EndDate, 0), QStringLiteral("2027-05-05"));
        QCOMPARE(w.Lists.vstHoliday.GetCell(HolidayCol::Status, 0), kEnabled);
    }

    // Each plan list's 导入 CSV fills that list, and only that one, from the window's menu.
    void importCsvFromEachPlanMenuFillsItsList_data()
    {
        // The suffix completes the item's object name, e.g. "Week" gives mniImportCsvWeek; the
        // play date is written in the form its list uses.
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("playDate");
        QTest::addRow("once") << "Once" << int(PlanKind::Once) << "2027-03-02";
        QTest::addRow("daily") << "Day" << int(PlanKind::Daily) << "每天";
        QTest::addRow("weekly") << "Week" << int(PlanKind::Weekly) << "周一、三";
        QTest::addRow("monthly") << "Month" << int(PlanKind::Monthly) << "每月 8 号";
    }
    void importCsvFromEachPlanMenuFillsItsList()
    {
        QFETCH(QString, suffix);
        QFETCH(int, kind);
        QFETCH(QString, playDate);
        FakeClock clock(QDateTime(QDate(2027, 3, 1), QTime(9, 0)));
        TestDatabase db;
        FakeDialogs boxes;
        ShownWindow s;
        TfrmMain &w = s.w;
        // The row names this music file, which is created empty on disk before the import.
        const QString bell = QDir(db.Folder()).filePath(QStringLiteral("铃.mp3"));
        const QString csv = QDir(db.Folder()).filePath(QStringLiteral("课表.csv"));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Header plus one row whose name holds a comma and so is quoted; %1 takes the play date
        // and %2 the music path.
        file.write(
            QStringLiteral("序号,计划状态,计划名称,播放日期,开始时间,结束时间,播放内容,"
                           "开始限制日期,结束限制日期\r\n1,已启用,\"第一节,上课\",%1,08:00:00,"
                           "08:00:30,%2,不限制,不限制\r\n")
                .arg(playDate, bell)
                .toUtf8());
        file.close();
        QFile music(bell);
        QVERIFY(music.open(QIODevice::WriteOnly));
        music.close();
        boxes.Files.push_back(csv);
        w.findChild<QAction *>(QStringLiteral("mniImportCsv") + suffix)->trigger();
        // Waits on the event loop until the import's info box has been recorded.
        QTRY_COMPARE(boxes.Infos,
                     QStringList{QStringLiteral("已导入 1 个计划，跳过 0 个重复的计划。")});
        QCOMPARE(boxes.Errors, QStringList());
        // The list for this kind must hold the one row and the other three plan lists none.
        const TVirtualTreeAdapter *mine = w.Lists.PlanList(PlanKindText(PlanKind(kind)));
        for (const TVirtualTreeAdapter *list :
             {&w.Lists.vstOnce, &w.Lists.vstDay, &w.Lists.vstWeek, &w.Lists.vstMonth})
            QCOMPARE(list->GetRowCount(), list == mine ? 1 : 0);
        QCOMPARE(mine->GetCell(PlanCol::PlanName, 0), QStringLiteral("第一节,上课"));
        QCOMPARE(mine->GetCell(PlanCol::PlayDate, 0), playDate);
    }

    // The calendar's 导入 CSV fills the calendar, the tab's list, from its menu.
    void importCsvFromTheCalendarMenuFillsIt()
    {
        FakeClock clock(QDateTime(QDate(2027, 3, 1), QTime(9, 0)));
        TestDatabase db;
        FakeDialogs boxes;
        ShownWindow s;
        TfrmMain &w = s.w;
        const QString csv = QDir(db.Folder()).filePath(QStringLiteral("校历.csv"));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The calendar file has no 序号 or 状态 column, and this row leaves 作息方案 empty; its rule is
        // written in the same words the list shows.
        file.write(QStringLiteral("名称,作息方案,开始日期,结束日期,规则\r\n"
                                  "补课,,2027-03-06,2027-03-06,调休上班（按周五）\r\n")
                       .toUtf8());
        file.close();
        boxes.Files.push_back(csv);
        Part<QAction>(w, "mniImportCsvProfileDay")->trigger();
        QTRY_COMPARE(boxes.Infos,
                     QStringList{QStringLiteral("已导入 1 条作息安排，跳过 0 条重复的作息安排。")});
        QCOMPARE(boxes.Errors, QStringList());
        QCOMPARE(w.Lists.vstProfileDay.GetRowCount(), 1);
        QCOMPARE(w.Lists.vstProfileDay.GetCell(ProfileDayCol::Rule, 0),
                 QStringLiteral("调休上班（按周五）"));
    }

    // A restore through the settings dialog's button: every list and the queue show the
    // restored database; the old one is kept beside it.
    void restoreButtonReloadsEveryListAndTheQueue()
    {
        FakeClock clock(QDateTime(QDate(2027, 3, 1), QTime(9, 0)));
        TestDatabase db;
        db.AddPlan(kDaily, kEnabled, QStringLiteral("旧的每天"), QStringLiteral("每天"),
                   QStringLiteral("08:00:00"), QStringLiteral("08:01:00"));
        db.AddHoliday(QStringLiteral("旧假期"), kEnabled, QStringLiteral("2027-01-01"),
                      QStringLiteral("2027-01-01"));
        FakeDialogs boxes;
        ShownWindow s;
        TfrmMain &w = s.w;
        // Checks that the window started on the seeded database before the restore replaces it.
        QCOMPARE(column(w.Lists.vstDay, PlanCol::PlanName), QStringList{"旧的每天"});

        const QString chosen = QDir(db.Folder()).filePath(QStringLiteral("另一份.dll"));
        // A copy of the live file keeps its tables, and the statements below then replace its
        // rows.
        QFile::copy(db.DbPath(), chosen);
        // The once-only plan waits at 08:59:57, three seconds before the clock's 09:00:00; after
        // the restore it is in the queue, not the once-only list, while the disabled weekly plan
        // is still listed.
        ExecSql(chosen,
                QStringLiteral(
                    // The copy holds the "未播放" row the start wrote for 旧的每天.
                    "delete from tb_Plan; delete from tb_Holiday; delete from tb_Log;"
                    "insert into tb_Plan(PlanType,Status,PlanName,PlayDate,BeginTime,EndTime,"
                    "MusicUrl,LimitBeginDate,LimitEndDate) values"
                    "('每天定时播放','已启用','新的每天','每天','10:00:00','10:01:00','/a.mp3',"
                    "'不限制','不限制'),"
                    "('每周定时播放','已禁用','新的每周','周一','10:00:00','10:01:00','/a.mp3',"
                    "'不限制','不限制'),"
                    "('一次性定时播放','等待播放','排队的','2027-03-01','08:59:57','09:30:00',"
                    "'/a.mp3','不限制','不限制');"
                    "insert into tb_Holiday(HolidayName,Status,BeginDate,EndDate) values"
                    "('新假期','已启用','2027-05-01','2027-05-03');"
                    "insert into tb_Log(CreateTime,PlanType,Status,PlanName,PlayDate,BeginTime,"
                    "EndTime,MusicUrl,LimitBeginDate,LimitEndDate) values('2027-03-01 08:01:00',"
                    "'每天定时播放','成功完成','新日志','每天','08:00:00','08:01:00','/a.mp3',"
                    "'不限制','不限制');"));

        restoreFromTheSettingsDialog(w, boxes, chosen);
        QVERIFY2(boxes.Errors.isEmpty(), qPrintable(boxes.Errors.join(u'\n')));
        QCOMPARE(boxes.Infos.size(), 1);
        QCOMPARE(column(w.Lists.vstDay, PlanCol::PlanName), QStringList{"新的每天"});
        QCOMPARE(column(w.Lists.vstWeek, PlanCol::PlanName), QStringList{"新的每周"});
        QCOMPARE(column(w.Lists.vstOnce, PlanCol::PlanName), QStringList());
        QCOMPARE(column(w.Lists.vstHoliday, HolidayCol::HolidayName), QStringList{"新假期"});
        QCOMPARE(column(w.Lists.vstPlaying, PlanCol::PlanName), QStringList{"排队的"});
        QCOMPARE(column(w.Lists.vstLog, LogCol::PlanName), QStringList{"新日志"});
        // The replaced database is kept beside it, under the same path with ".bak" added.
        QVERIFY(QFile::exists(db.DbPath() + QStringLiteral(".bak")));
    }

    // A backup taken while a once-only plan waited or played holds it as queued; restored days
    // later, it is not played then: it ends as 未播放, with one run-log row, as at start-up.
    void restoredQueuedPlanOfAnotherDayIsNotPlayed_data()
    {
        // Each row gives the queued status stored in the backup and the plan's date.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("date");
        QTest::addRow("waiting three days ago") << "等待播放"
                                                << "2027-02-26";
        QTest::addRow("playing yesterday") << "正在播放"
                                           << "2027-02-28";
        QTest::addRow("waiting today, 40 s ago") << "等待播放"
                                                 << "2027-03-01";
    }

    void restoredQueuedPlanOfAnotherDayIsNotPlayed()
    {
        QFETCH(QString, status);
        QFETCH(QString, date);
        // The clock is at 09:00:17 and the plan starts at 08:59:37, so the third row's plan waited
        // 40 s: 09:00:17 minus 08:59:37.
        FakeClock clock(QDateTime(QDate(2027, 3, 1), QTime(9, 0, 17)));
        TestDatabase db;
        FakeDialogs boxes;
        ShownWindow s;
        TfrmMain &w = s.w;

        const QString chosen = QDir(db.Folder()).filePath(QStringLiteral("备份.dll"));
        QFile::copy(db.DbPath(), chosen);
        // A fixed ID lets the stored status be read back by ID after the restore.
        ExecSql(chosen, QStringLiteral("insert into tb_Plan(ID,PlanType,Status,PlanName,PlayDate,"
                                       "BeginTime,EndTime,MusicUrl,LimitBeginDate,LimitEndDate) "
                                       "values(37,'一次性定时播放','%1','考试铃','%2','08:59:37',"
                                       "'09:30:00','/a.mp3','不限制','不限制');")
                            .arg(status, date));

        restoreFromTheSettingsDialog(w, boxes, chosen);
        QVERIFY2(boxes.Errors.isEmpty(), qPrintable(boxes.Errors.join(u'\n')));
        QCOMPARE(column(w.Lists.vstPlaying, PlanCol::PlanName), QStringList());
        // Ended: the once-only list shows only plans still to play; the log names it.
        QCOMPARE(column(w.Lists.vstOnce, PlanCol::PlanName), QStringList());
        QCOMPARE(column(w.Lists.vstLog, LogCol::Status), QStringList{"未播放"});
        // Both the plan's stored status and its run-log row read 未播放.
        QCOMPARE(db.Column(QStringLiteral("select Status from tb_Plan where ID=37")),
                 QStringList{"未播放"});
        QCOMPARE(RunLog::Rows(db.DbPath(), QStringLiteral("Status"),
                              QStringLiteral("PlanName='考试铃'")),
                 QStringList{"未播放"});
    }

    void restoreIsRefusedWhileAnItemPlays()
    {
        TestDatabase db;
        FakeDialogs boxes;
        ShownWindow s;
        TfrmMain &w = s.w;
        // A row marked 正在播放 is put straight into the queue list; nothing in the database plays,
        // yet the restore is refused naming 上课铃.
        TVirtualTreeAdapter &queue = w.Lists.vstPlaying;
        queue.AddRows(1);
        queue.SetCell(PlanCol::Status, 0, QStringLiteral("正在播放"));
        queue.SetCell(PlanCol::PlanName, 0, QStringLiteral("上课铃"));
        const QString chosen = QDir(db.Folder()).filePath(QStringLiteral("另一份.dll"));
        QFile::copy(db.DbPath(), chosen);
        boxes.Files.push_back(chosen);
        boxes.Answers.push_back(true);
        // Refused or not, the job runs and hands the buttons back.
        clickAndWaitForTheJob(Part<TfrmSetting>(w, "frmSetting"),
                              Part<TfrmSetting>(w, "frmSetting")->btnRestore);
        QCOMPARE(boxes.Errors,
                 QStringList{QStringLiteral(
                     "计划“上课铃”正在播放，请先用“停止所选计划”结束它，再恢复数据库。\r"
                     "当前数据库没有改变。")});
        // No ".bak" file: the live database was not moved aside, and the queue keeps its row.
        QVERIFY(!QFile::exists(db.DbPath() + QStringLiteral(".bak")));
        QCOMPARE(queue.GetRowCount(), 1);
    }

    void backupButtonWritesACopy()
    {
        FakeClock clock(QDateTime(QDate(2027, 3, 1), QTime(9, 0)));
        TestDatabase db;
        db.AddHoliday(QStringLiteral("国庆节"), kEnabled, QStringLiteral("2027-10-01"),
                      QStringLiteral("2027-10-07"));
        FakeDialogs boxes;
        ShownWindow s;
        const QString target = QDir(db.Folder()).filePath(QStringLiteral("备份.dll"));
        // Only a target file is queued: a backup asks no question.
        boxes.Files.push_back(target);
        clickAndWaitForTheJob(Part<TfrmSetting>(s.w, "frmSetting"),
                              Part<TfrmSetting>(s.w, "frmSetting")->btnBackup);
        QCOMPARE(boxes.Infos, QStringList{QStringLiteral("数据库已备份到“%1”。").arg(target)});
        // The suggested name carries the clock's date, giving plan-2027-03-01.dll.
        QVERIFY(boxes.FileRequests.constFirst().endsWith(QStringLiteral("|plan-2027-03-01.dll")));
        // An empty Reason means the copy passes the program's own check of a plan database.
        QVERIFY(DatabaseBackup::CheckPlanDatabase(target).Reason.isEmpty());
        // The holiday's three fields joined in SQL, so the copy's one row compares as one string.
        QCOMPARE(SqlColumn(target, "select HolidayName||BeginDate||EndDate from tb_Holiday"),
                 QStringList{QStringLiteral("国庆节2027-10-012027-10-07")});
    }
};

// Creates the application object the window needs and runs every slot above in turn.
QTEST_MAIN(tst_exchangewindow)
#include "tst_exchangewindow.moc"
