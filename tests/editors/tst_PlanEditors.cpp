/*
 * Exercises the four plan editors (once, daily, weekly and monthly), which NewPlanEditor makes as
 * TfrmEditMaster subclasses. init builds the fixture with plan columns and installs a file chooser
 * that aborts the run, so no real dialog can open. Only selectFileByDialog installs a chooser of
 * its own. Tests drive the editors' controls, then check the message line, focus, visibility, list
 * rows, and tb_Plan columns read back by direct SQL. Several tests send values round trip through
 * LoadRow or ShowEditorForChange. Most music paths name no existing file, which is why most
 * success messages end with the missing-file note.
 */
#include "GHelper/Sqlite/PlanRecords.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/Mp3Fixtures.h"
#include "common/TestDatabase.h"
#include "editors/EditorDriver.h"
#include "editors/EditorFixture.h"
#include "editors/EditorOpeners.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <memory>

// PlanKind becomes a Qt metatype so that addColumn and QFETCH can carry it as test data.
Q_DECLARE_METATYPE(PlanKind)

namespace {

const QString kEnabled = QStringLiteral("已启用");
const QString kNoLimit = QStringLiteral("不限制");

// Shorthand for the stored kind text, which is also the text AddPlan and LoadPlanList filter by.
QString kindText(PlanKind kind)
{
    return PlanKindText(kind);
}

// The order here is the order in which loop-built rows and checks run. addRow names those rows by
// int(kind).
const PlanKind kAllKinds[] = {PlanKind::Once, PlanKind::Daily, PlanKind::Weekly, PlanKind::Monthly};

// Gives null for every kind other than weekly, so callers can branch on the day boxes without
// checking the kind.
TfrmEditWeek *asWeek(TfrmEditMaster &editor)
{
    return qobject_cast<TfrmEditWeek *>(&editor);
}

// Sends files to a widget as the window system would: drag enter, then drop.
void DropFiles(QWidget *target, const QList<QUrl> &urls)
{
    // The paths go in both as URLs and as newline-joined text, as a file manager offers them.
    QMimeData mime;
    mime.setUrls(urls);
    // File managers offer the paths as plain text too, which a text field would take.
    QStringList lines;
    for (const QUrl &url : urls)
        lines << url.toString();
    mime.setText(lines.join(u'\n'));
    // The event point is the centre of the target; the enter event takes whole pixels and the drop
    // event takes fractional ones.
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace

class tst_PlanEditors : public QObject, EditorFixture
{
    Q_OBJECT

    int planCount() const
    {
        return db->Column(QStringLiteral("select count(*) from tb_Plan")).value(0).toInt();
    }
    // The default condition matches every row. Zero or several matches give "<n rows>" rather than
    // a value, so on an empty table a comparison fails with "<0 rows>" showing.
    QString stored(const QString &column, const QString &where = QStringLiteral("1=1")) const
    {
        const QStringList values =
            db->Column(QStringLiteral("select %1 from tb_Plan where %2").arg(column, where));
        return values.size() == 1 ? values.front() : QStringLiteral("<%1 rows>").arg(values.size());
    }

    // A plan that passes every check: name, a day for the weekly kind, music, 08:00:00-08:45:30.
    void fillValid(TfrmEditMaster &editor, const QString &name)
    {
        // QVERIFY inside a helper returns only from the helper, so when a time cannot be picked
        // the test is marked failed but the caller still goes on.
        TypeText(editor.edtPlanName, name);
        // Only the weekly editor needs a ticked day to pass; Monday is used.
        if (TfrmEditWeek *week = asWeek(editor))
            week->chk1->setChecked(true);
        TypeText(editor.edtMusicUrl, QStringLiteral("/music/bell.mp3"));
        QVERIFY(PickTimes(editor, QStringLiteral("08:00:00"), QStringLiteral("08:45:30")));
    }

    std::unique_ptr<TfrmEditMaster> openForAdd(PlanKind kind)
    {
        // The editor is shown for add before it is handed over, so its title and OK caption are
        // already in add mode.
        auto editor = NewPlanEditor(kind, list.get());
        ShowEditorForAdd(*editor);
        return editor;
    }

    TGridData planRow(PlanKind kind, const QString &name, const QString &playDate,
                      const QString &begin, const QString &end, const QString &music,
                      const QString &limitBegin, const QString &limitEnd)
    {
        // Builds a list row by hand, with ID 42 and the enabled status, so LoadRow can be tried on
        // any text without going through the database.
        TGridData row;
        row.Cells[PlanCol::ID] = QStringLiteral("42");
        row.Cells[PlanCol::PlanType] = kindText(kind);
        row.Cells[PlanCol::Status] = kEnabled;
        row.Cells[PlanCol::PlanName] = name;
        row.Cells[PlanCol::PlayDate] = playDate;
        row.Cells[PlanCol::BeginTime] = begin;
        row.Cells[PlanCol::EndTime] = end;
        row.Cells[PlanCol::MusicUrl] = music;
        row.Cells[PlanCol::LimitBeginDate] = limitBegin;
        row.Cells[PlanCol::LimitEndDate] = limitEnd;
        return row;
    }

private slots:
    void init()
    {
        StartFixture(TMainLists::SetupPlanColumns);
        // The chooser is set for the whole class. Any code path that would open the real file
        // dialog now aborts the run instead of waiting for input.
        TfrmEditMaster::SetFileChooser(
            [](QWidget *, const QString &) -> QString { qFatal("no real dialog in tests"); });
    }
    void cleanup()
    {
        // The chooser is cleared after each test, so a lambda that captured a finished test's
        // locals by reference is never called later.
        TfrmEditMaster::SetFileChooser(nullptr);
        StopFixture();
    }

    void freshEditorState()
    {
        // Each kind is checked unshown and fresh. The limit date fields start disabled with
        // today's date, and the time combos hold 24 hours and 60 seconds.
        for (PlanKind kind : kAllKinds) {
            auto editor = NewPlanEditor(kind, list.get());
            QCOMPARE(editor->size(), QSize(580, 472));
            QVERIFY(!editor->isModal());
            QCOMPARE(editor->lblMsg->text(), QStringLiteral("提示:-"));
            QCOMPARE(editor->lblPlanLong->text(), QStringLiteral("持续时长:"));
            QCOMPARE(editor->cbbBeginHour->count(), 24);
            QCOMPARE(editor->cbbEndSecond->count(), 60);
            QCOMPARE(editor->cbbEndMinute->currentText(), QStringLiteral("00"));
            QVERIFY(!editor->cbbBeginHour->isEditable());
            QCOMPARE(editor->deLimitBeginDate->date(), kToday);
            QVERIFY(!editor->deLimitBeginDate->isEnabled());
            QVERIFY(!editor->deLimitEndDate->isEnabled());
            QCOMPARE(editor->deLimitEndDate->displayFormat(), QStringLiteral("yyyy-MM-dd"));
            QVERIFY(editor->deLimitEndDate->calendarPopup());
            QVERIFY(editor->btnOK->isDefault());
        }
        // The day combo lists 1 to 31 and starts on 1.
        TfrmEditMonth month(list.get());
        QCOMPARE(month.cbbDay->count(), 31);
        QCOMPARE(month.cbbDay->currentText(), QStringLiteral("1"));
        QCOMPARE(month.cbbDay->itemText(30), QStringLiteral("31"));
    }

    void durationFollowsTimes_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("label");
        // The label changes to this refusal whenever the end time is not after the begin time.
        const QString refused = QStringLiteral("持续时长:【结束时间】必须大于【开始时间】！");
        // 08:00:00 to 08:45:30 is 2730 seconds, shown as 00:45:30.
        QTest::newRow("45 min 30 s") << "08:00:00"
                                     << "08:45:30"
                                     << "持续时长: 00:45:30";
        QTest::newRow("one second") << "23:59:58"
                                    << "23:59:59"
                                    << "持续时长: 00:00:01";
        // The widest span a single day allows is one second short of a full day.
        QTest::newRow("whole day") << "00:00:00"
                                   << "23:59:59"
                                   << "持续时长: 23:59:59";
        QTest::newRow("equal") << "10:00:00"
                               << "10:00:00" << refused;
        // There is no wrap past midnight: 23:00 to 01:00 is refused rather than counted as two
        // hours.
        QTest::newRow("over midnight") << "23:00:00"
                                       << "01:00:00" << refused;
    }
    void durationFollowsTimes()
    {
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(QString, label);
        TfrmEditDay editor(list.get());
        // The label follows the picks alone; no OK click is needed.
        QVERIFY(PickTimes(editor, begin, end));
        QCOMPARE(editor.lblPlanLong->text(), label);
    }

    // Each refusal names the first failing check, moves the focus only where it should, and
    // writes nothing.
    void refusals_data()
    {
        QTest::addColumn<PlanKind>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("tickDay");
        QTest::addColumn<QString>("music");
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("range");
        QTest::addColumn<QDate>("rangeBegin");
        QTest::addColumn<QDate>("rangeEnd");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus"); // btnOK: the focus stays where the click put it

        // Every row gives the range end d19 before its begin d20, which is itself a failing range.
        // A row only reaches the range check once all its earlier values pass.
        const QDate d19(2015, 3, 19), d20(2015, 3, 20);
        // A blank name plus reversed times plus a reversed range still yields the name message for
        // all four kinds, so the name check comes first.
        for (PlanKind kind : kAllKinds)
            QTest::addRow("blank name first, %d", int(kind))
                << kind << "   " << false << ""
                << "10:00:00"
                << "09:00:00" << true << d20 << d19 << "提示: 请填写计划名称！"
                << "edtPlanName";
        // A weekly plan with no day ticked is refused for the day before its blank music and
        // reversed times are looked at.
        QTest::newRow("weekly: days before common checks")
            << PlanKind::Weekly << "bell" << false << ""
            << "10:00:00"
            << "09:00:00" << true << d20 << d19 << "提示: 请至少选择一天！"
            << "btnOK";
        // Here the day is ticked, so weekly passes. Music of blanks only is refused for every
        // kind, ahead of the reversed times.
        for (PlanKind kind : kAllKinds)
            QTest::addRow("blank-only music, %d", int(kind))
                << kind << "bell" << true << "   "
                << "10:00:00"
                << "09:00:00" << true << d20 << d19 << "提示: 请输入播放内容！"
                << "edtMusicUrl";
        // The range is off, so only the equal times can refuse; the focus stays on the OK button.
        QTest::newRow("begin equals end")
            << PlanKind::Once << "bell" << true << "/m/a.mp3"
            << "10:00:00"
            << "10:00:00" << false << d19 << d19 << "提示: 【结束时间】必须大于【开始时间】！"
            << "btnOK";
        // Reversed times are refused before the reversed range is reached.
        QTest::newRow("begin after end")
            << PlanKind::Daily << "bell" << true << "/m/a.mp3"
            << "23:00:00"
            << "01:00:00" << true << d20 << d19 << "提示: 【结束时间】必须大于【开始时间】！"
            << "btnOK";
        // The times are valid here, one second apart, so the reversed range alone refuses. The
        // once kind has no range and is left out.
        for (PlanKind kind : {PlanKind::Daily, PlanKind::Weekly, PlanKind::Monthly})
            QTest::addRow("range end before begin, %d", int(kind))
                << kind << "bell" << true << "/m/a.mp3"
                << "08:00:00"
                << "08:00:01" << true << d20 << d19 << "提示: 必须【开始日期】<=【结束日期】！"
                << "btnOK";
    }
    void refusals()
    {
        QFETCH(PlanKind, kind);
        QFETCH(QString, name);
        QFETCH(bool, tickDay);
        QFETCH(QString, music);
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(bool, range);
        QFETCH(QDate, rangeBegin);
        QFETCH(QDate, rangeEnd);
        QFETCH(QString, message);
        QFETCH(QString, focus);

        auto editor = openForAdd(kind);
        TypeText(editor->edtPlanName, name);
        // Friday is ticked, and only when the editor is weekly.
        if (tickDay && asWeek(*editor))
            asWeek(*editor)->chk5->click();
        TypeText(editor->edtMusicUrl, music);
        QVERIFY(PickTimes(*editor, begin, end));
        // The once editor keeps its range box disabled, so range rows leave it alone for that
        // kind.
        if (range && editor->chkLimitDate->isEnabled()) {
            editor->chkLimitDate->click();
            editor->deLimitBeginDate->setDate(rangeBegin);
            editor->deLimitEndDate->setDate(rangeEnd);
        }
        ClickOK(editor->btnOK);

        QCOMPARE(editor->lblMsg->text(), message);
        QVERIFY(editor->focusWidget());
        QCOMPARE(editor->focusWidget()->objectName(), focus);
        QVERIFY(editor->isVisible());
        // A refusal keeps the typed name, stores nothing and opens no info dialog.
        QCOMPARE(editor->edtPlanName->text(), name);
        QCOMPARE(planCount(), 0);
        QVERIFY(dialogs->Infos.isEmpty());
    }

    void addStoresRow_data()
    {
        QTest::addColumn<PlanKind>("kind");
        QTest::addColumn<bool>("range");
        QTest::addColumn<QDate>("rangeBegin");
        QTest::addColumn<QDate>("rangeEnd");
        QTest::addColumn<QString>("playDate");
        QTest::addColumn<QString>("limitBegin");
        QTest::addColumn<QString>("limitEnd");

        // The daily row that has the range off sets May 9 to May 1 in the fields, which would be
        // refused if the range counted.
        const QDate may1(2015, 5, 1), may9(2015, 5, 9);
        // The once play date is the date picked in deDate, written as yyyy-MM-dd; once plans never
        // store a range.
        QTest::newRow("once") << PlanKind::Once << false << may1 << may9 << "2015-04-01" << kNoLimit
                              << kNoLimit;
        // Equal begin and end dates pass the range check, so the check is begin <= end.
        QTest::newRow("daily, equal range dates")
            << PlanKind::Daily << true << may1 << may1 << "每天"
            << "2015-05-01"
            << "2015-05-01";
        QTest::newRow("daily, range off whatever the fields show")
            << PlanKind::Daily << false << may9 << may1 << "每天" << kNoLimit << kNoLimit;
        // Only the Wednesday box is ticked, and the play date names that one day.
        QTest::newRow("weekly, range") << PlanKind::Weekly << true << may1 << may9 << "周三"
                                       << "2015-05-01"
                                       << "2015-05-09";
        QTest::newRow("monthly day 29")
            << PlanKind::Monthly << false << may1 << may9 << "每月 29 号" << kNoLimit << kNoLimit;
    }
    // The name and the music are typed padded with blanks, and stored trimmed.
    void addStoresRow()
    {
        QFETCH(PlanKind, kind);
        QFETCH(bool, range);
        QFETCH(QDate, rangeBegin);
        QFETCH(QDate, rangeEnd);
        QFETCH(QString, playDate);
        QFETCH(QString, limitBegin);
        QFETCH(QString, limitEnd);

        auto editor = openForAdd(kind);
        TypeText(editor->edtPlanName, QStringLiteral("  first bell  "));
        TypeText(editor->edtMusicUrl, QStringLiteral("  /music/bell.mp3 "));
        QVERIFY(PickTimes(*editor, QStringLiteral("08:00:00"), QStringLiteral("08:45:30")));
        if (auto *once = qobject_cast<TfrmEditOnce *>(editor.get()))
            once->deDate->setDate(QDate(2015, 4, 1));
        if (TfrmEditWeek *week = asWeek(*editor))
            week->chk3->click();
        if (auto *month = qobject_cast<TfrmEditMonth *>(editor.get()))
            QVERIFY(Pick(month->cbbDay, QStringLiteral("29")));
        if (range)
            editor->chkLimitDate->click();
        // The limit date fields are enabled exactly when the range box is ticked, yet the test
        // sets their dates in either case.
        QCOMPARE(editor->deLimitBeginDate->isEnabled(), range);
        editor->deLimitBeginDate->setDate(rangeBegin);
        editor->deLimitEndDate->setDate(rangeEnd);
        ClickOK(editor->btnOK);

        // The test takes /music/bell.mp3 not to exist, so the add succeeds with the missing-file
        // note. The editor stays open for the next plan.
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("提示: 添加成功！（音乐文件不存在）"));
        QCOMPARE(planCount(), 1);
        QCOMPARE(stored(QStringLiteral("PlanType")), kindText(kind));
        QCOMPARE(stored(QStringLiteral("Status")), kEnabled);
        QCOMPARE(stored(QStringLiteral("PlanName")), QStringLiteral("first bell"));
        QCOMPARE(stored(QStringLiteral("PlayDate")), playDate);
        QCOMPARE(stored(QStringLiteral("BeginTime")), QStringLiteral("08:00:00"));
        QCOMPARE(stored(QStringLiteral("EndTime")), QStringLiteral("08:45:30"));
        QCOMPARE(stored(QStringLiteral("MusicUrl")), QStringLiteral("/music/bell.mp3"));
        QCOMPARE(stored(QStringLiteral("LimitBeginDate")), limitBegin);
        QCOMPARE(stored(QStringLiteral("LimitEndDate")), limitEnd);
        // The list of the kind shows the new plan.
        QCOMPARE(list->GetRowCount(), 1);
        QCOMPARE(list->GetCell(PlanCol::PlanName, 0), QStringLiteral("first bell"));
        QVERIFY(editor->isVisible());
    }

    void weeklyPlayDate_data()
    {
        // Bit i ticks box chk(i+1); for example, 0b0010101 sets bits 0, 2 and 4, which are Monday,
        // Wednesday and Friday.
        QTest::addColumn<int>("days"); // bit 0 Monday .. bit 6 Sunday
        QTest::addColumn<QString>("playDate");
        // These day names run from Monday to Sunday in bit order. Each single-day row expects its
        // day name alone as the play date.
        const char *names[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
        for (int i = 0; i < 7; ++i)
            QTest::newRow(names[i]) << (1 << i) << QString::fromUtf8(names[i]);
        // With several days, the first day is written in full and each later day by its last
        // character, joined by the list comma.
        QTest::newRow("Mon Wed Fri") << 0b0010101 << "周一、三、五";
        QTest::newRow("Mon and Sun") << 0b1000001 << "周一、日";
        QTest::newRow("every day") << 0b1111111 << "周一、二、三、四、五、六、日";
    }
    void weeklyPlayDate()
    {
        QFETCH(int, days);
        QFETCH(QString, playDate);

        auto editor = openForAdd(PlanKind::Weekly);
        auto *week = asWeek(*editor);
        // fillValid ticks Monday, and the next line unticks it, so bit 0 alone decides Monday.
        fillValid(*editor, QStringLiteral("bell"));
        week->chk1->setChecked(false);
        QCheckBox *boxes[] = {week->chk1, week->chk2, week->chk3, week->chk4,
                              week->chk5, week->chk6, week->chk7};
        for (int i = 0; i < 7; ++i)
            if (days & (1 << i))
                boxes[i]->click();
        ClickOK(editor->btnOK);
        QCOMPARE(stored(QStringLiteral("PlayDate")), playDate);

        // Read back: a fresh editor ticks exactly those days.
        TfrmEditWeek reader(list.get());
        // Tuesday, Thursday and Saturday are ticked beforehand. This shows LoadRow also unticks
        // the days the play date leaves out, and does not only tick the ones it names.
        for (QCheckBox *box : {reader.chk2, reader.chk4, reader.chk6})
            box->setChecked(true);
        QVERIFY(reader.LoadRow(*list->GetRow(0)));
        QCheckBox *read[] = {reader.chk1, reader.chk2, reader.chk3, reader.chk4,
                             reader.chk5, reader.chk6, reader.chk7};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(read[i]->isChecked(), bool(days & (1 << i)));
    }

    void monthlyDayReadBack_data()
    {
        QTest::addColumn<QString>("playDate");
        // In this column, "nth|weekday" stands for a weekday-in-month play date, and a plain
        // number for a day of the month.
        QTest::addColumn<QString>("day"); // empty: the row is refused, the day stays 7
        QTest::newRow("5") << "每月 5 号"
                           << "5";
        // A leading zero and missing blanks are still read; the draft then writes the day back as
        // the plain number with single blanks.
        QTest::newRow("leading zero") << "每月05号"
                                      << "5";
        QTest::newRow("31") << "每月 31 号"
                            << "31";
        QTest::newRow("extra blanks") << "每月   9  号"
                                      << "9";
        // Leaving out the trailing day mark, or naming day 32, makes LoadRow refuse the row.
        QTest::newRow("no 号 is refused") << "每月 15" << QString();
        QTest::newRow("no such day is refused") << "每月 32 号" << QString();
        QTest::newRow("first Monday") << "每月第一个周一"
                                      << "第一个|周一";
        QTest::newRow("last Friday, blanks") << " 每月 最后一个 周五"
                                             << "最后一个|周五";
        // Only the nth values the combo offers are read; a fifth weekday is refused.
        QTest::newRow("no fifth is refused") << "每月第五个周一" << QString();
    }
    // A day, or "nth|weekday": what the controls show, and the play date they hand back.
    void monthlyDayReadBack()
    {
        QFETCH(QString, playDate);
        QFETCH(QString, day);
        TfrmEditMonth editor(list.get());
        // Day 7 is picked before loading, so a refused row can be seen to leave the combo as it
        // was.
        QVERIFY(Pick(editor.cbbDay, QStringLiteral("7")));
        const bool loaded = editor.LoadRow(
            planRow(PlanKind::Monthly, QStringLiteral("m"), playDate, QStringLiteral("06:00:00"),
                    QStringLiteral("06:01:00"), QStringLiteral("/m.mp3"), kNoLimit, kNoLimit));
        QCOMPARE(loaded, !day.isEmpty());
        const QStringList weekday = day.split(QLatin1Char('|'));
        // In weekday mode the day combo is disabled, and the draft builds the play date with no
        // blanks between its parts.
        if (weekday.size() == 2) {
            QCOMPARE(editor.cbbNth->currentText(), weekday[0]);
            QCOMPARE(editor.cbbWeekday->currentText(), weekday[1]);
            QVERIFY(!editor.cbbDay->isEnabled());
            QCOMPARE(editor.Draft().PlayDate,
                     QStringLiteral("每月%1%2").arg(weekday[0], weekday[1]));
            return;
        }
        // Date mode shows the nth combo on its by-date item, with the day combo enabled and the
        // weekday combo disabled.
        QCOMPARE(editor.cbbNth->currentText(), QStringLiteral("（按日期）"));
        QVERIFY(editor.cbbDay->isEnabled() && !editor.cbbWeekday->isEnabled());
        // A refused row leaves day 7. A loaded one gives its day, and the draft writes it back in
        // the single-blank form; for example, "每月05号" becomes "每月 5 号".
        QCOMPARE(editor.cbbDay->currentText(), loaded ? day : QStringLiteral("7"));
        if (loaded)
            QCOMPARE(editor.Draft().PlayDate, QStringLiteral("每月 %1 号").arg(day));
    }

    void monthlyDayTakesDigitsOnly()
    {
        TfrmEditMonth editor(list.get());
        // The editor is shown so that the key clicks reach the day combo.
        editor.show();
        // A letter is not taken, so the combo keeps 1. A digit selects the matching day, and no
        // message is shown.
        QTest::keyClicks(editor.cbbDay, QStringLiteral("x"));
        QCOMPARE(editor.cbbDay->currentText(), QStringLiteral("1"));
        QTest::keyClicks(editor.cbbDay, QStringLiteral("2"));
        QCOMPARE(editor.cbbDay->currentText(), QStringLiteral("2"));
        QCOMPARE(editor.lblMsg->text(), QStringLiteral("提示:-"));
    }

    void loadRow_data()
    {
        QTest::addColumn<PlanKind>("kind");
        QTest::addColumn<QString>("playDate");
        QTest::addColumn<QString>("limitBegin");
        QTest::addColumn<QString>("limitEnd");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QDate>("rangeBegin");
        QTest::addColumn<QDate>("rangeEnd");
        // Today's date stands for "the range fields keep their default", since the cells are not
        // loaded into them.
        const QDate none = kToday;
        // The once kind reads only the date part of a stored date-time, and it ignores any limit
        // cells.
        QTest::newRow("once with a time part") << PlanKind::Once << "2015-04-01 00:00:00"
                                               << "2015-01-01"
                                               << "2015-02-01" << false << none << none;
        // With no limit as the begin cell, the range stays off, even though the end cell holds a
        // date.
        QTest::newRow("daily without range, end cell ignored")
            << PlanKind::Daily << "每天" << kNoLimit << "2015-09-09" << false << none << none;
        QTest::newRow("daily with range")
            << PlanKind::Daily << "每天"
            << "2015-06-01"
            << "2015-06-30" << true << QDate(2015, 6, 1) << QDate(2015, 6, 30);
        // A range can start on a leap day.
        QTest::newRow("monthly with range")
            << PlanKind::Monthly << "每月 3 号"
            << "2016-02-29"
            << "2016-03-01" << true << QDate(2016, 2, 29) << QDate(2016, 3, 1);
    }
    void loadRow()
    {
        QFETCH(PlanKind, kind);
        QFETCH(QString, playDate);
        QFETCH(QString, limitBegin);
        QFETCH(QString, limitEnd);
        QFETCH(bool, ticked);
        QFETCH(QDate, rangeBegin);
        QFETCH(QDate, rangeEnd);

        auto editor = NewPlanEditor(kind, list.get());
        // The times are picked beforehand, so the checks prove LoadRow overwrites them. From
        // 07:30:00 to 08:30:15 the duration comes to 01:00:15.
        QVERIFY(PickTimes(*editor, QStringLiteral("01:00:00"), QStringLiteral("01:00:05")));
        QString error;
        QVERIFY(editor->LoadRow(planRow(kind, QStringLiteral("morning"), playDate,
                                        QStringLiteral("07:30:00"), QStringLiteral("08:30:15"),
                                        QStringLiteral("/m/morning.mp3"), limitBegin, limitEnd),
                                &error));
        QCOMPARE(editor->edtPlanName->text(), QStringLiteral("morning"));
        QCOMPARE(editor->edtMusicUrl->text(), QStringLiteral("/m/morning.mp3"));
        QCOMPARE(editor->cbbBeginHour->currentText(), QStringLiteral("07"));
        QCOMPARE(editor->cbbBeginMinute->currentText(), QStringLiteral("30"));
        QCOMPARE(editor->cbbEndSecond->currentText(), QStringLiteral("15"));
        QCOMPARE(editor->lblPlanLong->text(), QStringLiteral("持续时长: 01:00:15"));
        QCOMPARE(editor->chkLimitDate->isChecked(), ticked);
        QCOMPARE(editor->deLimitBeginDate->isEnabled(), ticked);
        QCOMPARE(editor->deLimitEndDate->isEnabled(), ticked);
        QCOMPARE(editor->deLimitBeginDate->date(), rangeBegin);
        QCOMPARE(editor->deLimitEndDate->date(), rangeEnd);
        if (auto *once = qobject_cast<TfrmEditOnce *>(editor.get()))
            QCOMPARE(once->deDate->date(), QDate(2015, 4, 1));
    }

    // A stored date that does not convert leaves the editor as it was and unshown.
    void badDatesLeaveEditorAsItWas_data()
    {
        QTest::addColumn<PlanKind>("kind");
        QTest::addColumn<QString>("playDate");
        QTest::addColumn<QString>("limitBegin");
        QTest::addColumn<QString>("limitEnd");
        // badText is the stored text that the error message has to quote.
        QTest::addColumn<QString>("badText");
        QTest::newRow("once, no such day")
            << PlanKind::Once << "2015-02-30" << kNoLimit << kNoLimit << "2015-02-30";
        QTest::newRow("once, words") << PlanKind::Once << "明天" << kNoLimit << kNoLimit << "明天";
        QTest::newRow("daily range begin") << PlanKind::Daily << "每天"
                                           << "2015-13-01"
                                           << "2015-12-31"
                                           << "2015-13-01";
        QTest::newRow("weekly range end") << PlanKind::Weekly << "周一"
                                          << "2015-01-01"
                                          << "xx"
                                          << "xx";
        QTest::newRow("monthly range begin") << PlanKind::Monthly << "每月 2 号"
                                             << "abc"
                                             << "2015-01-01"
                                             << "abc";
    }
    void badDatesLeaveEditorAsItWas()
    {
        QFETCH(PlanKind, kind);
        QFETCH(QString, playDate);
        QFETCH(QString, limitBegin);
        QFETCH(QString, limitEnd);
        QFETCH(QString, badText);

        // The broken row goes into tb_Plan directly, so no editor check stops it. It then reaches
        // the editor through the list like any other row.
        db->AddPlan(kindText(kind), kEnabled, QStringLiteral("broken"), playDate,
                    QStringLiteral("09:00:00"), QStringLiteral("09:10:00"),
                    QStringLiteral("/m/broken.mp3"), limitBegin, limitEnd);
        Required(LoadPlanList(*list, kindText(kind)));
        list->SetFocusedRow(0);

        auto editor = NewPlanEditor(kind, list.get());
        // The editor is filled beforehand with known values, and each must still be there after
        // the failed opening.
        TypeText(editor->edtPlanName, QStringLiteral("before"));
        TypeText(editor->edtMusicUrl, QStringLiteral("/before.mp3"));
        QVERIFY(PickTimes(*editor, QStringLiteral("01:02:03"), QStringLiteral("04:05:06")));
        const QString label = editor->lblPlanLong->text();

        QString error;
        // The failure is reported only through the returned false and the error string; no error
        // dialog is recorded.
        QVERIFY(!ShowEditorForChange(*editor, &error));
        QVERIFY2(error.contains(badText), qPrintable(error));
        QVERIFY(!editor->isVisible());
        // The OK caption keeps its initial text, so a failed change does not switch the editor
        // into change mode.
        QCOMPARE(editor->btnOK->text(), QStringLiteral("确定"));
        QCOMPARE(editor->edtPlanName->text(), QStringLiteral("before"));
        QCOMPARE(editor->edtMusicUrl->text(), QStringLiteral("/before.mp3"));
        QCOMPARE(editor->cbbBeginSecond->currentText(), QStringLiteral("03"));
        QCOMPARE(editor->cbbEndHour->currentText(), QStringLiteral("04"));
        QCOMPARE(editor->lblPlanLong->text(), label);
        QVERIFY(!editor->chkLimitDate->isChecked());
        QVERIFY(dialogs->Errors.isEmpty());
    }

    void duplicateName_data()
    {
        QTest::addColumn<PlanKind>("existingKind");
        QTest::addColumn<QString>("existingStatus");
        QTest::addColumn<PlanKind>("editorKind");
        QTest::addColumn<bool>("refused");
        // A plan of the same kind blocks the name whether it is enabled or disabled.
        QTest::newRow("same kind, enabled")
            << PlanKind::Daily << kEnabled << PlanKind::Daily << true;
        QTest::newRow("same kind, disabled")
            << PlanKind::Weekly << "已禁用" << PlanKind::Weekly << true;
        // A same-named once plan with either of these two statuses does not block a new once plan,
        // and neither does a plan of another kind.
        QTest::newRow("once already played")
            << PlanKind::Once << "成功完成" << PlanKind::Once << false;
        QTest::newRow("once waiting") << PlanKind::Once << "等待播放" << PlanKind::Once << false;
        QTest::newRow("other kind") << PlanKind::Daily << kEnabled << PlanKind::Monthly << false;
    }
    void duplicateName()
    {
        QFETCH(PlanKind, existingKind);
        QFETCH(QString, existingStatus);
        QFETCH(PlanKind, editorKind);
        QFETCH(bool, refused);

        // The existing name holds an apostrophe; the refusal message shows it with the apostrophe
        // dropped.
        db->AddPlan(kindText(existingKind), existingStatus, QStringLiteral("O'Neil"),
                    QStringLiteral("2015-03-18"), QStringLiteral("07:00:00"),
                    QStringLiteral("07:01:00"));
        auto editor = openForAdd(editorKind);
        fillValid(*editor, QStringLiteral("O'Neil"));
        ClickOK(editor->btnOK);
        if (refused) {
            QCOMPARE(editor->lblMsg->text(), QStringLiteral("提示: 此计划名称已存在: ONeil"));
            QCOMPARE(planCount(), 1);
            QCOMPARE(editor->edtPlanName->text(), QStringLiteral("O'Neil"));
        } else {
            QCOMPARE(editor->lblMsg->text(), QStringLiteral("提示: 添加成功！（音乐文件不存在）"));
            QCOMPARE(planCount(), 2);
        }
    }

    // The OK caption alone decides between adding and changing.
    void modeByOkCaption()
    {
        const QString daily = kindText(PlanKind::Daily);
        db->AddPlan(daily, kEnabled, QStringLiteral("first"), QStringLiteral("每天"),
                    QStringLiteral("07:00:00"), QStringLiteral("07:01:00"));
        db->AddPlan(daily, kEnabled, QStringLiteral("other"), QStringLiteral("每天"),
                    QStringLiteral("09:00:00"), QStringLiteral("09:01:00"));
        Required(LoadPlanList(*list, daily));
        // The ID is read by SQL, so later checks can find the changed row whatever name it ends up
        // with.
        const QString firstId = QString::number(
            db->Column(QStringLiteral("select ID from tb_Plan where PlanName='first'"))
                .value(0)
                .toLongLong());
        int focus = -1;
        // The list is searched by name rather than assuming a row order.
        for (int row = 0; row < list->GetRowCount(); ++row)
            if (list->GetCell(PlanCol::PlanName, row) == QLatin1String("first"))
                focus = row;
        list->SetFocusedRow(focus);

        TfrmEditDay editor(list.get());
        // Opening for change loads the focused row and switches the title and OK caption to change
        // mode.
        QVERIFY(ShowEditorForChange(editor));
        QCOMPARE(editor.windowTitle(), QStringLiteral("修改: 每天定时播放"));
        QCOMPARE(editor.btnOK->text(), QStringLiteral("修改"));
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.edtPlanName->text(), QStringLiteral("first"));

        // Change to a name another plan already has: accepted, no duplicate test on change.
        TypeText(editor.edtPlanName, QStringLiteral("other"));
        ClickOK(editor.btnOK);
        // A change reports through an info dialog and hides the window; the name is now held by
        // two plans.
        QCOMPARE(dialogs->Infos, QStringList{QStringLiteral("修改成功！（音乐文件不存在）")});
        QVERIFY(!editor.isVisible());
        QCOMPARE(planCount(), 2);
        QCOMPARE(stored(QStringLiteral("PlanName"), QStringLiteral("ID=") + firstId),
                 QStringLiteral("other"));
        QCOMPARE(stored(QStringLiteral("count(*)"), QStringLiteral("PlanName='other'")),
                 QStringLiteral("2"));

        // Add right after change: the changed values are still shown, now in add mode.
        ShowEditorForAdd(editor);
        // Reopening for add only switches the mode: the fields still hold the changed plan's
        // values, including its 07 begin hour.
        QCOMPARE(editor.windowTitle(), QStringLiteral("添加: 每天定时播放"));
        QCOMPARE(editor.btnOK->text(), QStringLiteral("添加"));
        QCOMPARE(editor.edtPlanName->text(), QStringLiteral("other"));
        QCOMPARE(editor.cbbBeginHour->currentText(), QStringLiteral("07"));
        // A new name is enough to add a third plan, since the remaining values already pass.
        TypeText(editor.edtPlanName, QStringLiteral("third"));
        ClickOK(editor.btnOK);
        QCOMPARE(planCount(), 3);
        QCOMPARE(list->GetRowCount(), 3);

        // Change mode changes the row last loaded.
        editor.SetMode(EditMode::Change);
        // In change mode the write goes to the row that was last loaded, which is the first plan's
        // ID, and not to the plan just added.
        TypeText(editor.edtPlanName, QStringLiteral("renamed"));
        ClickOK(editor.btnOK);
        QCOMPARE(planCount(), 3);
        QCOMPARE(stored(QStringLiteral("PlanName"), QStringLiteral("ID=") + firstId),
                 QStringLiteral("renamed"));
    }

    void failedChangeKeepsWindowOpen()
    {
        db->AddPlan(kindText(PlanKind::Daily), kEnabled, QStringLiteral("first"),
                    QStringLiteral("每天"), QStringLiteral("07:00:00"), QStringLiteral("07:01:00"));
        Required(LoadPlanList(*list, kindText(PlanKind::Daily)));
        list->SetFocusedRow(0);
        // The trigger makes every update of tb_Plan abort, so saving the change fails inside
        // SQLite.
        db->Exec(QStringLiteral("create trigger no_update before update on tb_Plan "
                                "begin select raise(abort, 'read only'); end"));
        TfrmEditDay editor(list.get());
        QVERIFY(ShowEditorForChange(editor));
        TypeText(editor.edtPlanName, QStringLiteral("second"));
        ClickOK(editor.btnOK);
        // A failed change is reported through an info dialog, and the window stays open with the
        // list row unchanged.
        QCOMPARE(dialogs->Infos, QStringList{QStringLiteral("修改失败！")});
        QVERIFY(editor.isVisible());
        QCOMPARE(list->GetCell(PlanCol::PlanName, 0), QStringLiteral("first"));
    }

    void clearedAfterAdd_data()
    {
        QTest::addColumn<PlanKind>("kind");
        for (PlanKind kind : kAllKinds)
            QTest::addRow("%d", int(kind)) << kind;
    }
    void clearedAfterAdd()
    {
        QFETCH(PlanKind, kind);
        auto editor = openForAdd(kind);
        fillValid(*editor, QStringLiteral("bell"));
        // The range is ticked only where the editor allows it, which excludes the once kind, and
        // it ends three days after today.
        if (editor->chkLimitDate->isEnabled()) {
            editor->chkLimitDate->click();
            editor->deLimitEndDate->setDate(kToday.addDays(3));
        }
        ClickOK(editor->btnOK);
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("提示: 添加成功！（音乐文件不存在）"));

        // After an add, only the name is cleared, along with the weekly day boxes. Music, times
        // and a ticked range with its dates are kept.
        QCOMPARE(editor->edtPlanName->text(), QString());
        QCOMPARE(editor->edtMusicUrl->text(), QStringLiteral("/music/bell.mp3"));
        QCOMPARE(editor->cbbEndMinute->currentText(), QStringLiteral("45"));
        QCOMPARE(editor->chkLimitDate->isChecked(), kind != PlanKind::Once);
        if (kind != PlanKind::Once)
            QCOMPARE(editor->deLimitEndDate->date(), kToday.addDays(3));
        if (TfrmEditWeek *week = asWeek(*editor))
            for (QCheckBox *box : {week->chk1, week->chk2, week->chk3, week->chk4, week->chk5,
                                   week->chk6, week->chk7})
                QVERIFY(!box->isChecked());

        // The next plan with the same music and times needs only a name (and days).
        TypeText(editor->edtPlanName, QStringLiteral("bell 2"));
        // The second weekly plan needs a day again, because the boxes were cleared.
        if (TfrmEditWeek *week = asWeek(*editor))
            week->chk2->click();
        ClickOK(editor->btnOK);
        QCOMPARE(planCount(), 2);
    }

    void afterChange_data()
    {
        QTest::addColumn<PlanKind>("kind");
        QTest::addColumn<QString>("playDate");
        QTest::newRow("daily keeps") << PlanKind::Daily << "每天";
        // The stored play date stands for Tuesday and Thursday, so boxes chk2 and chk4 are ticked
        // on load.
        QTest::newRow("weekly clears name and days") << PlanKind::Weekly << "周二、四";
        QTest::newRow("monthly keeps") << PlanKind::Monthly << "每月 4 号";
        QTest::newRow("once keeps") << PlanKind::Once << "2015-03-20";
    }
    void afterChange()
    {
        QFETCH(PlanKind, kind);
        QFETCH(QString, playDate);
        db->AddPlan(kindText(kind), kEnabled, QStringLiteral("plan"), playDate,
                    QStringLiteral("07:00:00"), QStringLiteral("07:01:00"));
        Required(LoadPlanList(*list, kindText(kind)));
        list->SetFocusedRow(0);
        auto editor = NewPlanEditor(kind, list.get());
        QVERIFY(ShowEditorForChange(*editor));
        // OK is clicked without editing, and the play date is stored back unchanged.
        ClickOK(editor->btnOK);
        QVERIFY(!editor->isVisible());
        QCOMPARE(stored(QStringLiteral("PlayDate")), playDate);
        const bool weekly = kind == PlanKind::Weekly;
        // After a change, the weekly editor clears its name and day boxes, while the other kinds
        // keep what was loaded.
        QCOMPARE(editor->edtPlanName->text(), weekly ? QString() : QStringLiteral("plan"));
        if (TfrmEditWeek *week = asWeek(*editor)) {
            QVERIFY(!week->chk2->isChecked());
            QVERIFY(!week->chk4->isChecked());
        }
    }

    // The range holds the plan back; the editor says so beside it, whole and readable, and a
    // ticked range is stored as that hold-back (the lists and the scan read it so).
    void rangeSaysItHoldsThePlanBack()
    {
        // Only the repeating kinds are checked; the once editor's range box is never enabled.
        for (PlanKind kind : {PlanKind::Daily, PlanKind::Weekly, PlanKind::Monthly}) {
            auto editor = NewPlanEditor(kind, list.get());
            ShowEditorForAdd(*editor);
            // The label is found by its object name and has to sit inside the range group box.
            QLabel *meaning = editor->findChild<QLabel *>(QStringLiteral("lblLimitMeaning"));
            QVERIFY(meaning);
            QCOMPARE(meaning->parentWidget(), editor->gbLimitDate);
            QCOMPARE(meaning->text(), QStringLiteral("（此期间不播放）"));
            QVERIFY(meaning->isVisible());
            // Beside the range, clear of the end date and inside the box, in the font in use.
            const QRect shown(meaning->pos(), meaning->sizeHint());
            // The label's extent comes from its size hint, so it has to fit right of the end date
            // and inside the box in whatever font is in use.
            QVERIFY(shown.left() > editor->deLimitEndDate->geometry().right());
            QVERIFY(shown.right() < editor->gbLimitDate->width());
            // Vertical centres are compared after integer division by 8, which allows small
            // offsets; for example, 17 and 23 both give 2.
            QCOMPARE(shown.center().y() / 8, editor->chkLimitDate->geometry().center().y() / 8);
            QVERIFY(editor->chkLimitDate->toolTip().contains(QStringLiteral("不播放")));
            // The label repeats the range box's tooltip, which mentions not playing.
            QCOMPARE(meaning->toolTip(), editor->chkLimitDate->toolTip());
        }
    }

    void onceRangeCanNeverBeTicked()
    {
        TfrmEditOnce editor(list.get());
        ShowEditorForAdd(editor);
        QVERIFY(!editor.chkLimitDate->isEnabled());
        QCOMPARE(editor.deDate->date(), kToday);
        // A click on the disabled box leaves it unticked.
        editor.chkLimitDate->click();
        QVERIFY(!editor.chkLimitDate->isChecked());
        // A row that carries limit dates loads without ticking the range.
        QVERIFY(editor.LoadRow(planRow(
            PlanKind::Once, QStringLiteral("o"), QStringLiteral("2015-04-04"),
            QStringLiteral("06:00:00"), QStringLiteral("06:01:00"), QStringLiteral("/o.mp3"),
            QStringLiteral("2015-01-01"), QStringLiteral("2015-02-01"))));
        QVERIFY(!editor.chkLimitDate->isChecked());
        QVERIFY(!editor.deLimitBeginDate->isEnabled());
        ClickOK(editor.btnOK);
        // The once plan is stored with no limit in both range columns, whatever the row held.
        QCOMPARE(stored(QStringLiteral("LimitBeginDate")), kNoLimit);
        QCOMPARE(stored(QStringLiteral("LimitEndDate")), kNoLimit);
        QCOMPARE(stored(QStringLiteral("PlayDate")), QStringLiteral("2015-04-04"));
    }

    // Texts that SQL, LIKE patterns or a careless length limit would change come back unchanged.
    void textsStoredUnchanged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("music");
        // Quotes, LIKE wildcards, SQL fragments and backslashes would each change if the values
        // reached the SQL as raw text.
        QTest::newRow("quotes") << "O'Neil \"the\" ''bell''"
                                << "/m/it's \"q\".mp3";
        QTest::newRow("percent and underscore") << "100%_done"
                                                << "/m/100%_a_b.mp3";
        QTest::newRow("sql fragment") << "x'); DROP TABLE tb_Plan; --"
                                      << "/m/'; DELETE FROM tb_Plan; --.mp3";
        QTest::newRow("backslashes") << "a\\b\\'"
                                     << "C:\\music\\bell.mp3";
        QTest::newRow("non-ascii") << "上课铃 🔔 ünïcödé"
                                   << "/音乐/上课铃 №1.mp3";
        // The name is 3003 characters and the music path is 1205 (1 + 1200 + 4). TypeText pastes
        // both: the name for being non-ASCII, the path for reaching 200 characters.
        QTest::newRow("long") << QString(3000, QChar(u'铃')) + QStringLiteral("end")
                              << QStringLiteral("/") + QString(1200, QLatin1Char('p'))
                                     + QStringLiteral(".mp3");
    }
    void textsStoredUnchanged()
    {
        QFETCH(QString, name);
        QFETCH(QString, music);
        auto editor = openForAdd(PlanKind::Daily);
        // fillValid's music is overwritten here, so the row's music is what gets stored.
        fillValid(*editor, name);
        TypeText(editor->edtMusicUrl, music);
        ClickOK(editor->btnOK);
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("提示: 添加成功！（音乐文件不存在）"));
        QCOMPARE(stored(QStringLiteral("PlanName")), name);
        QCOMPARE(stored(QStringLiteral("MusicUrl")), music);
        QCOMPARE(list->GetCell(PlanCol::PlanName, 0), name);

        // Read back through a change and save it again.
        list->SetFocusedRow(0);
        TfrmEditDay reader(list.get());
        QVERIFY(ShowEditorForChange(reader));
        QCOMPARE(reader.edtPlanName->text(), name);
        QCOMPARE(reader.edtMusicUrl->text(), music);
        ClickOK(reader.btnOK);
        QCOMPARE(planCount(), 1);
        QCOMPARE(stored(QStringLiteral("PlanName")), name);
        QCOMPARE(stored(QStringLiteral("MusicUrl")), music);

        // The same name again is a duplicate, whatever it holds.
        ClickOK(editor->btnOK);
        QVERIFY(editor->lblMsg->text().startsWith(QStringLiteral("提示: 请填写计划名称！")));
        TypeText(editor->edtPlanName, name);
        ClickOK(editor->btnOK);
        // The duplicate message repeats the name with every apostrophe removed.
        QCOMPARE(editor->lblMsg->text(),
                 QStringLiteral("提示: 此计划名称已存在: ") + QString(name).remove(u'\''));
        QCOMPARE(planCount(), 1);
    }

    void drops_data()
    {
        // Paths holding "://" become URLs as they stand; all others become local file URLs.
        QTest::addColumn<QStringList>("paths"); // local paths, or URLs when they hold "://"
        QTest::addColumn<bool>("onField");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        const QString refused = QStringLiteral("提示: 只能选择mp3！");
        const QString kept = QStringLiteral("/old/keep.mp3");
        // The long path comes to 306 characters (1 + 150 + 1 + 150 + 4).
        const QString longPath = QStringLiteral("/") + QString(150, QLatin1Char('d'))
                                 + QStringLiteral("/") + QString(150, QLatin1Char('f'))
                                 + QStringLiteral(".mp3");
        // The extension is matched without regard to letter case; an accepted drop replaces the
        // field and shows no message.
        QTest::newRow("A.MP3") << QStringList{"/m/A.MP3"} << false << "/m/A.MP3"
                               << "";
        QTest::newRow("x.wav") << QStringList{"/m/x.wav"} << false << kept << refused;
        // Only a final .mp3 counts, so a shortcut whose name holds .mp3 earlier is refused and the
        // old path stays.
        QTest::newRow("song.mp3.lnk") << QStringList{"/m/song.mp3.lnk"} << false << kept << refused;
        // The files are taken in turn until one is refused. Here a.mp3 lands, b.txt refuses, and
        // c.mp3 is never taken.
        QTest::newRow("a.mp3 b.txt c.mp3")
            << QStringList{"/m/a.mp3", "/m/b.txt", "/m/c.mp3"} << false << "/m/a.mp3" << refused;
        // When every file is an MP3, the last one ends up in the field.
        QTest::newRow("two mp3") << QStringList{"/m/a.mp3", "/m/b.Mp3"} << false << "/m/b.Mp3"
                                 << "";
        QTest::newRow("300-character path") << QStringList{longPath} << false << longPath << "";
        QTest::newRow("on the music field")
            << QStringList{"/m/on field.mp3"} << true << "/m/on field.mp3"
            << "";
        QTest::newRow("odd characters")
            << QStringList{"/音乐/上课 100%_'铃'#.mP3"} << false << "/音乐/上课 100%_'铃'#.mP3"
            << "";
        // A URL that is not a local file is refused like a wrong extension.
        QTest::newRow("not a local file")
            << QStringList{"https://example.invalid/a.mp3"} << false << kept << refused;
    }
    void drops()
    {
        QFETCH(QStringList, paths);
        QFETCH(bool, onField);
        QFETCH(QString, field);
        QFETCH(QString, message);
        TfrmEditWeek editor(list.get());
        // The editor is shown so the drop lands on live widgets.
        editor.show();
        editor.edtMusicUrl->setText(QStringLiteral("/old/keep.mp3"));
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << (path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
        DropFiles(onField ? static_cast<QWidget *>(editor.edtMusicUrl) : &editor, urls);
        QCOMPARE(editor.edtMusicUrl->text(), field);
        QCOMPARE(editor.lblMsg->text(), message);
        // A drop message starts no countdown.
        QVERIFY(!editor.tmrAutoCleanMsg->isActive());
    }

    void selectFileByDialog()
    {
        TfrmEditDay editor(list.get());
        editor.edtMusicUrl->setText(QStringLiteral("/old.mp3"));
        QString filter;
        QString answer = QStringLiteral("/m/Chosen.MP3");
        // This chooser records the filter it is given and returns whatever answer holds when the
        // button is clicked.
        TfrmEditMaster::SetFileChooser([&](QWidget *, const QString &f) {
            filter = f;
            return answer;
        });
        editor.btnSelectFile->click();
        QCOMPARE(editor.edtMusicUrl->text(), QStringLiteral("/m/Chosen.MP3"));
        // An empty answer stands for a cancelled dialog, and the field keeps the earlier choice.
        answer.clear(); // cancelled
        editor.btnSelectFile->click();
        QCOMPARE(editor.edtMusicUrl->text(), QStringLiteral("/m/Chosen.MP3"));

        // The filter shows MP3 files in any letter case, and nothing else.
        const QString patterns = filter.section(u'(', 1).section(u')', 0, 0);
        auto shown = [&](const QString &name) {
            for (const QString &p : patterns.split(u' ', Qt::SkipEmptyParts))
                if (QRegularExpression::fromWildcard(p, Qt::CaseSensitive).match(name).hasMatch())
                    return true;
            return false;
        };
        QVERIFY(filter.startsWith(QStringLiteral("Mp3音乐")));
        for (const char *name : {"a.mp3", "a.MP3", "a.Mp3", "a.mP3"})
            QVERIFY2(shown(QString::fromLatin1(name)), name);
        QVERIFY(!shown(QStringLiteral("a.wav")));
        QVERIFY(!shown(QStringLiteral("a.mp3.lnk")));
    }

    // The line clears five ticks after the first OK; a second OK does not restart the count.
    void messageClearsAfterFirstOk()
    {
        // The first OK is refused for the blank name and starts a one-second timer. The test calls
        // the tick handler by hand, because the timer is not left to fire.
        auto editor = openForAdd(PlanKind::Daily);
        ClickOK(editor->btnOK);
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("提示: 请填写计划名称！"));
        QVERIFY(editor->tmrAutoCleanMsg->isActive());
        QCOMPARE(editor->tmrAutoCleanMsg->interval(), 1000);
        editor->tmrAutoCleanMsgTimer();
        editor->tmrAutoCleanMsgTimer();
        QCOMPARE(editor->AutoCleanTag(), 3);

        TypeText(editor->edtPlanName, QStringLiteral("bell"));
        // The second refusal replaces the text but keeps the count running from the first OK, so
        // the tag stays 3.
        ClickOK(editor->btnOK);
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("提示: 请输入播放内容！"));
        QCOMPARE(editor->AutoCleanTag(), 3);
        QVERIFY(editor->tmrAutoCleanMsg->isActive());

        editor->tmrAutoCleanMsgTimer();
        editor->tmrAutoCleanMsgTimer();
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("提示: 请输入播放内容！"));
        // The fifth tick since the first OK clears the line down to its prefix and stops the
        // timer.
        editor->tmrAutoCleanMsgTimer();
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("提示: "));
        QVERIFY(!editor->tmrAutoCleanMsg->isActive());
        QCOMPARE(editor->AutoCleanTag(), 5);

        // The next OK starts a full count again.
        ClickOK(editor->btnOK);
        for (int i = 0; i < 4; ++i)
            editor->tmrAutoCleanMsgTimer();
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("提示: 请输入播放内容！"));
        editor->tmrAutoCleanMsgTimer();
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("提示: "));
    }

    void keysAndClosing()
    {
        auto editor = openForAdd(PlanKind::Monthly);
        QVERIFY(editor->isVisible());
        QVERIFY(!editor->isModal());
        TypeText(editor->edtPlanName, QStringLiteral("kept"));

        // Enter in a field presses OK.
        QTest::keyClick(editor->edtPlanName, Qt::Key_Return);
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("提示: 请输入播放内容！"));

        // Esc hides the window, whichever control has the focus; contents stay.
        QTest::keyClick(editor->edtPlanName, Qt::Key_Escape);
        QVERIFY(!editor->isVisible());
        ShowEditorForAdd(*editor);
        QCOMPARE(editor->edtPlanName->text(), QStringLiteral("kept"));
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("提示: 请输入播放内容！"));

        QTest::mouseClick(editor->btnCancel, Qt::LeftButton);
        QVERIFY(!editor->isVisible());
        editor->show();
        // Cancel and the close box both only hide the window; no plan is written.
        editor->close(); // the close box
        QVERIFY(!editor->isVisible());
        QCOMPARE(editor->edtPlanName->text(), QStringLiteral("kept"));
        QCOMPARE(planCount(), 0);
    }

    void changeWithoutFocusedRowDoesNothing()
    {
        db->AddPlan(kindText(PlanKind::Daily), kEnabled, QStringLiteral("p"),
                    QStringLiteral("每天"), QStringLiteral("07:00:00"), QStringLiteral("07:01:00"));
        Required(LoadPlanList(*list, kindText(PlanKind::Daily)));
        // With no focused row, opening for change shows nothing and touches no field, yet it
        // reports true with an empty error.
        list->SetFocusedRow(-1);
        TfrmEditDay editor(list.get());
        QString error;
        QVERIFY(ShowEditorForChange(editor, &error));
        QVERIFY(error.isEmpty());
        QVERIFY(!editor.isVisible());
        QCOMPARE(editor.edtPlanName->text(), QString());
    }

    // A plan is saved whatever its file, but the message says when the file will not sound.
    void musicFileIsLookedAtOnSave_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("note");
        const QString missing = QStringLiteral("（音乐文件不存在）");
        const QString notMp3 = QStringLiteral("（不是可播放的 MP3 文件）");
        // Playable files get no note, and that includes a WAV named .mp3 and an MP3 without a
        // header frame.
        QTest::newRow("MP3") << "mp3" << QString();
        QTest::newRow("MP3 behind a large ID3 tag") << "tagged" << QString();
        QTest::newRow("MP3 without a header frame") << "sox" << QString();
        QTest::newRow("WAV named .mp3") << "wav" << QString();
        // A missing path and a folder both get the missing-file note.
        QTest::newRow("missing") << "missing" << missing;
        QTest::newRow("a folder") << "folder" << missing;
        // Files that exist but cannot play get the not-MP3 note: an empty file, text, a cut-short
        // MP3, or a tag with no audio after it.
        QTest::newRow("empty") << "empty" << notMp3;
        QTest::newRow("text named .mp3") << "text" << notMp3;
        QTest::newRow("first 300 bytes of an MP3") << "truncated" << notMp3;
        QTest::newRow("ID3 tag only") << "tag only" << notMp3;
    }
    void musicFileIsLookedAtOnSave()
    {
        QFETCH(QString, file);
        QFETCH(QString, note);
        // The file sits in the test's own folder under a name with a blank and non-ASCII
        // characters.
        const QString path = QDir(db->Folder()).filePath(QStringLiteral("铃 声.mp3"));
        // An ID3v2.4 tag of 200 000 bytes (an embedded picture), sizes in 7-bit bytes.
        const auto id3 = [] {
            // The tag size is written as an ID3v2 synchsafe integer, 7 bits per byte, most
            // significant first. For 200000 the bytes are 0, 12, 26 and 64, since 12*16384 +
            // 26*128 + 64 = 200000.
            const int size = 200000;
            // The header starts with the marker, the version bytes 4 and 0, and a zero flags byte;
            // the four size bytes follow.
            QByteArray tag("ID3\x04\x00\x00", 6);
            for (int shift : {21, 14, 7, 0})
                tag += char((size >> shift) & 0x7F);
            // The tag body is 200000 zero bytes, placed right after the header.
            return tag + QByteArray(size, '\0');
        };
        // Whatever the file already holds is read first and put back after the tag and the body. A
        // file that cannot be read adds nothing.
        const auto withTag = [&](const QByteArray &body) {
            QFile f(path);
            QByteArray audio;
            if (f.open(QIODevice::ReadOnly))
                audio = f.readAll();
            f.close();
            // A QVERIFY failure here returns only from the lambda; the test is still marked
            // failed.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(id3() + body + audio);
        };
        // The "missing" row matches no branch, so no file exists at the path.
        if (file == QLatin1String("mp3")) {
            QVERIFY(MakeMp3(path, 1));
        } else if (file == QLatin1String("tagged")) {
            QVERIFY(MakeMp3(path, 1));
            withTag({});
        } else if (file == QLatin1String("sox")) {
            QVERIFY(MakeMp3WithoutHeader(path, 1));
        } else if (file == QLatin1String("wav")) {
            QVERIFY(MakeWavAsMp3(path, 1));
        } else if (file == QLatin1String("folder")) {
            QVERIFY(QDir(db->Folder()).mkdir(QStringLiteral("铃 声.mp3")));
        } else if (file == QLatin1String("empty")) {
            QVERIFY(MakeZeroByte(path));
        } else if (file == QLatin1String("text")) {
            QVERIFY(MakeTextAsMp3(path));
        } else if (file == QLatin1String("truncated")) {
            QVERIFY(MakeTruncatedMp3(path));
        } else if (file == QLatin1String("tag only")) {
            // An empty file with the tag added is the tag alone, with no audio after it.
            QVERIFY(MakeZeroByte(path));
            withTag({});
        }

        auto editor = openForAdd(PlanKind::Daily);
        fillValid(*editor, QStringLiteral("bell"));
        // The real path replaces fillValid's music, so the save looks at this file.
        TypeText(editor->edtMusicUrl, path);
        ClickOK(editor->btnOK);
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("提示: 添加成功！") + note);
        QCOMPARE(planCount(), 1);

        // Changing the plan says the same.
        Required(LoadPlanList(*list, kindText(PlanKind::Daily)));
        // The saved plan is focused and opened for change; saving it unchanged has to repeat the
        // same note in the info dialog.
        list->SetFocusedRow(0);
        TfrmEditDay changer(list.get());
        QVERIFY(ShowEditorForChange(changer));
        ClickOK(changer.btnOK);
        QCOMPARE(dialogs->Infos, QStringList{QStringLiteral("修改成功！") + note});
    }
};

// QTEST_MAIN supplies main and runs each private slot of the class as a test function.
QTEST_MAIN(tst_PlanEditors)
#include "tst_PlanEditors.moc"
