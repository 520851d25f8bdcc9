// The statement texts, byte for byte: the stored data and the log depend on their exact form.
#include "GHelper/Sqlite/PlanStore.h"

#include <QTest>

using namespace PlanStore;

// Each row pairs the text one Sql:: builder returns with the exact text it must produce, and
// statement() compares the two. A change of spacing, a "\r\n" line end or the doubling of quotes
// therefore fails the row named after that builder.
class tst_PlanStatements : public QObject
{
    Q_OBJECT

private slots:
    // The builders run here, while the table is filled, so every row already holds the finished
    // text; statement() only compares.
    void statement_data();
    void statement();
};

void tst_PlanStatements::statement_data()
{
    // Every expected line ends in "\r\n" and keeps its blanks before it: " select * \r\n" has one
    // blank before the keyword and one after the asterisk.
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");

    // The kind goes inside single quotes, and the status filter admits only the two list statuses,
    // 已启用 and 已禁用, so the once queue's waiting and playing rows never show in a list.
    QTest::addRow("SelectPlansOfKind") << Sql::SelectPlansOfKind(QStringLiteral("每天定时播放"))
                                       << QStringLiteral(" select * \r\n"
                                                         " from tb_Plan \r\n"
                                                         " where PlanType ='每天定时播放'\r\n"
                                                         " and Status in('已启用','已禁用')\r\n"
                                                         " order by BeginTime asc \r\n");
    // No arguments: the once kind and the two queue statuses, 等待播放 and 正在播放, are fixed in the
    // text.
    QTest::addRow("SelectOnceQueue") << Sql::SelectOnceQueue()
                                     << QStringLiteral(" select * \r\n"
                                                       " from tb_Plan \r\n"
                                                       " where PlanType ='一次性定时播放'\r\n"
                                                       " and Status in('等待播放','正在播放')\r\n"
                                                       " order by BeginTime asc \r\n");
    // A single quote in the name is doubled, so "今天's" becomes '今天''s' and stays one literal. Here
    // the name condition comes before the kind condition.
    QTest::addRow("PlanNameExists, quote doubled")
        << Sql::PlanNameExists(QStringLiteral("每周定时播放"), QStringLiteral("今天's"))
        << QStringLiteral(" select PlanName \r\n"
                          " from tb_Plan \r\n"
                          " where Status in ('已启用','已禁用')\r\n"
                          " and PlanName ='今天''s'\r\n"
                          " and PlanType ='每周定时播放'\r\n");
    // Arguments run kind, name, play date, begin, end, music path, limit begin, limit end. The
    // status is no argument: it is written as 已启用 between the kind and the name, and the path with
    // a blank and non-ASCII text comes out unchanged.
    QTest::addRow("InsertPlan") << Sql::InsertPlan(
        QStringLiteral("每周定时播放"), QStringLiteral("早操"), QStringLiteral("周一、三、五"),
        QStringLiteral("08:00:00"), QStringLiteral("08:05:00"),
        QStringLiteral("/home/op/铃声 1.mp3"), QStringLiteral("2015-01-01"),
        QStringLiteral("2015-02-01"))
                                << QStringLiteral(" insert into tb_Plan \r\n"
                                                  "(PlanType,       Status, \r\n"
                                                  " PlanName,       PlayDate, \r\n"
                                                  " BeginTime,      EndTime,  MusicUrl ,\r\n"
                                                  " LimitBeginDate, LimitEndDate )\r\n"
                                                  " values('每周定时播放','已启用',\r\n"
                                                  "'早操','周一、三、五',\r\n"
                                                  "'08:00:00','08:05:00','/home/op/铃声 1.mp3',\r\n"
                                                  "'2015-01-01','2015-02-01')\r\n");
    // The ID follows "where ID=" unquoted and with no blank before it, while the quote in
    // "O'Brien" is doubled; the columns follow in a fixed order, each after a leading comma.
    QTest::addRow("UpdatePlan") << Sql::UpdatePlan(
        QStringLiteral("12"), QStringLiteral("O'Brien"), QStringLiteral("每月 5 号"),
        QStringLiteral("07:30:00"), QStringLiteral("07:31:00"), QStringLiteral("/m.mp3"),
        QStringLiteral("不限制"), QStringLiteral("不限制"))
                                << QStringLiteral(" update tb_Plan set \r\n"
                                                  "  PlanName ='O''Brien'\r\n"
                                                  " ,PlayDate ='每月 5 号'\r\n"
                                                  " ,BeginTime ='07:30:00'\r\n"
                                                  " ,EndTime ='07:31:00'\r\n"
                                                  " ,MusicUrl ='/m.mp3'\r\n"
                                                  " ,LimitBeginDate ='不限制'\r\n"
                                                  " ,LimitEndDate='不限制'\r\n"
                                                  " where ID=12\r\n");
    // The kind is part of the condition as well as the ID, so an ID taken from another list
    // matches no row.
    QTest::addRow("DeletePlan") << Sql::DeletePlan(QStringLiteral("每月定时播放"),
                                                   QStringLiteral("7"))
                                << QStringLiteral(" delete from tb_Plan \r\n"
                                                  " where PlanType ='每月定时播放'\r\n"
                                                  " and ID =7\r\n");
    // Only the kind limits this delete, so rows of that kind in any status are removed.
    QTest::addRow("DeleteAllPlansOfKind")
        << Sql::DeleteAllPlansOfKind(QStringLiteral("一次性定时播放"))
        << QStringLiteral(" delete from tb_Plan \r\n"
                          " where PlanType ='一次性定时播放'\r\n");
    // The new status is the second argument, written with no blank around "="; the ID follows
    // "where ID =" with one blank before "=".
    QTest::addRow("SetPlanStatus")
        << Sql::SetPlanStatus(QStringLiteral("3"), QStringLiteral("等待播放"))
        << QStringLiteral(" update tb_Plan set \r\n"
                          " Status='等待播放'\r\n"
                          " where ID =3\r\n");
    // Only rows already 已禁用 or 已启用 are changed; waiting, playing or finished rows of the kind keep
    // their status.
    QTest::addRow("SetAllPlansStatusOfKind")
        << Sql::SetAllPlansStatusOfKind(QStringLiteral("每天定时播放"), QStringLiteral("已禁用"))
        << QStringLiteral(" update tb_Plan set \r\n"
                          " Status='已禁用'\r\n"
                          " where Status in('已禁用','已启用') \r\n"
                          " and PlanType ='每天定时播放'\r\n");
    QTest::addRow("SelectHolidays") << Sql::SelectHolidays()
                                    << QStringLiteral(" select * \r\n"
                                                      " from tb_Holiday \r\n"
                                                      " order by BeginDate asc \r\n");
    // Unlike PlanNameExists there is no status condition, so a holiday name counts in any status;
    // this "from tb_Holiday" line has no trailing blank.
    QTest::addRow("HolidayNameExists") << Sql::HolidayNameExists(QStringLiteral("国庆"))
                                       << QStringLiteral(" select HolidayName \r\n"
                                                         " from tb_Holiday\r\n"
                                                         " where HolidayName ='国庆'\r\n");
    // A new holiday is always written as 已启用; the status is fixed in the text between the name and
    // the dates.
    QTest::addRow("InsertHoliday")
        << Sql::InsertHoliday(QStringLiteral("国庆"), QStringLiteral("2015-10-01"),
                              QStringLiteral("2015-10-07"))
        << QStringLiteral(" insert into tb_Holiday\r\n"
                          "(HolidayName, Status, BeginDate, EndDate )\r\n"
                          " values('国庆',\r\n"
                          "'已启用','2015-10-01','2015-10-07')\r\n");
    // Here the leading commas have no blank before them and BeginDate has three blanks before "=":
    // bytes the comparison checks like any other.
    QTest::addRow("UpdateHoliday")
        << Sql::UpdateHoliday(QStringLiteral("5"), QStringLiteral("春节's"),
                              QStringLiteral("2015-02-18"), QStringLiteral("2015-02-24"))
        << QStringLiteral(" update tb_Holiday set \r\n"
                          " HolidayName ='春节''s'\r\n"
                          ",BeginDate   ='2015-02-18'\r\n"
                          ",EndDate='2015-02-24'\r\n"
                          " where ID =5\r\n");
    QTest::addRow("DeleteHoliday") << Sql::DeleteHoliday(QStringLiteral("5"))
                                   << QStringLiteral(" delete from tb_Holiday \r\n"
                                                     " where ID =5\r\n");
    // No where clause: every holiday row goes.
    QTest::addRow("DeleteAllHolidays")
        << Sql::DeleteAllHolidays() << QStringLiteral(" delete from tb_Holiday \r\n");
    // The bool picks the status text: true gives 已启用, false 已禁用, the same two values the plan
    // statements use.
    QTest::addRow("SetHolidayStatus, enabled") << Sql::SetHolidayStatus(QStringLiteral("9"), true)
                                               << QStringLiteral(" update tb_Holiday set \r\n"
                                                                 " Status='已启用'\r\n"
                                                                 " where ID =9\r\n");
    QTest::addRow("SetHolidayStatus, disabled") << Sql::SetHolidayStatus(QStringLiteral("9"), false)
                                                << QStringLiteral(" update tb_Holiday set \r\n"
                                                                  " Status='已禁用'\r\n"
                                                                  " where ID =9\r\n");
    // Without a where clause every holiday row gets the new status.
    QTest::addRow("SetAllHolidaysStatus, disabled") << Sql::SetAllHolidaysStatus(false)
                                                    << QStringLiteral(" update tb_Holiday set \r\n"
                                                                      " Status='已禁用'\r\n");
    QTest::addRow("SetAllHolidaysStatus, enabled") << Sql::SetAllHolidaysStatus(true)
                                                   << QStringLiteral(" update tb_Holiday set \r\n"
                                                                     " Status='已启用'\r\n");

    // ID and Status are set but do not appear in the expected text: AppendLog writes the result
    // passed to it in place of the plan's Status and leaves the ID out.
    PlanFields plan;
    plan.ID = QStringLiteral("4");
    plan.PlanType = QStringLiteral("每天定时播放");
    plan.Status = QStringLiteral("正在播放");
    plan.PlanName = QStringLiteral("午休");
    plan.PlayDate = QStringLiteral("每天");
    plan.BeginTime = QStringLiteral("12:00:00");
    plan.EndTime = QStringLiteral("12:10:00");
    plan.MusicUrl = QStringLiteral("/music/it's.mp3");
    plan.LimitBeginDate = QStringLiteral("2015-07-01");
    plan.LimitEndDate = QStringLiteral("2015-08-31");
    // The creation time is the first argument and is written as given; the quote in
    // "/music/it's.mp3" is doubled.
    QTest::addRow("AppendLog") << Sql::AppendLog(QStringLiteral("2015-03-18 12:10:00"), plan,
                                                 QStringLiteral("成功完成"))
                               << QStringLiteral(" insert into tb_Log (CreateTime, \r\n"
                                                 " PlanType, Status,\r\n"
                                                 " PlanName, PlayDate, \r\n"
                                                 " BeginTime, EndTime, \r\n"
                                                 " MusicUrl, \r\n"
                                                 " LimitBeginDate, LimitEndDate ) \r\n"
                                                 " values('2015-03-18 12:10:00',\r\n"
                                                 "'每天定时播放','成功完成',\r\n"
                                                 "'午休','每天',\r\n"
                                                 "'12:00:00','12:10:00',\r\n"
                                                 "'/music/it''s.mp3',\r\n"
                                                 "'2015-07-01','2015-08-31')\r\n");
    // With true the date becomes a prefix match, '2015-03-18%', taking every stamp of that day;
    // the newest comes first.
    QTest::addRow("SelectLog, today only")
        << Sql::SelectLog(true, QStringLiteral("2015-03-18"))
        << QStringLiteral(" select * \r\n"
                          " from tb_Log \r\n"
                          " where CreateTime like '2015-03-18%'\r\n"
                          " order by CreateTime desc \r\n");
    // With false the date argument is not used and no where clause is written.
    QTest::addRow("SelectLog, all") << Sql::SelectLog(false, QStringLiteral("2015-03-18"))
                                    << QStringLiteral(" select * \r\n"
                                                      " from tb_Log \r\n"
                                                      " order by CreateTime desc \r\n");
    QTest::addRow("DeleteAllLog") << Sql::DeleteAllLog()
                                  << QStringLiteral(" delete from tb_Log \r\n");

    // An ID that is not plain digits must not reach the statement: it becomes one no row has.
    QTest::addRow("UpdatePlan, ID with SQL")
        << Sql::UpdatePlan(QStringLiteral("1 or 1=1"), QStringLiteral("a"), QStringLiteral("b"),
                           QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
                           QStringLiteral("f"), QStringLiteral("g"))
        << QStringLiteral(" update tb_Plan set \r\n"
                          "  PlanName ='a'\r\n"
                          " ,PlayDate ='b'\r\n"
                          " ,BeginTime ='c'\r\n"
                          " ,EndTime ='d'\r\n"
                          " ,MusicUrl ='e'\r\n"
                          " ,LimitBeginDate ='f'\r\n"
                          " ,LimitEndDate='g'\r\n"
                          " where ID=-1\r\n");
    // An empty ID is replaced by -1 like any other ID that is not plain digits.
    QTest::addRow("DeletePlan, empty ID")
        << Sql::DeletePlan(QStringLiteral("每天定时播放"), QString())
        << QStringLiteral(" delete from tb_Plan \r\n"
                          " where PlanType ='每天定时播放'\r\n"
                          " and ID =-1\r\n");
    // The row name says these are digits, but not ASCII ones: they too give -1, so only ASCII 0-9
    // passes.
    QTest::addRow("SetPlanStatus, non-ASCII digits")
        << Sql::SetPlanStatus(QStringLiteral("١٢"), QStringLiteral("已启用"))
        << QStringLiteral(" update tb_Plan set \r\n"
                          " Status='已启用'\r\n"
                          " where ID =-1\r\n");
    // Text after valid digits makes the whole ID -1, not just the tail: the leading 5 is not kept.
    QTest::addRow("DeleteHoliday, second statement")
        << Sql::DeleteHoliday(QStringLiteral("5; delete from tb_Log"))
        << QStringLiteral(" delete from tb_Holiday \r\n"
                          " where ID =-1\r\n");
    // A valid ID is copied as text, not read as a number and written again, so "007" stays 007.
    QTest::addRow("DeleteHoliday, leading zeros kept")
        << Sql::DeleteHoliday(QStringLiteral("007"))
        << QStringLiteral(" delete from tb_Holiday \r\n"
                          " where ID =007\r\n");
}

// QCOMPARE on two QStrings prints both when they differ, which shows the first byte where a row
// goes wrong.
void tst_PlanStatements::statement()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// Runs on a QCoreApplication; no widget is needed for comparing strings.
QTEST_GUILESS_MAIN(tst_PlanStatements)
#include "tst_planstatements.moc"
