// The two day-profile editors offscreen: the calendar's entry (作息日历) and a profile's name.
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/ProfileStore.h"
#include "common/FakeClock.h"
#include "common/FakeDialogs.h"
#include "common/TestDatabase.h"
#include "editors/EditorDriver.h"
#include "editors/EditorFixture.h"
#include "editors/ufrmEditProfile.h"
#include "editors/ufrmEditProfileDay.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>

#include <memory>

namespace {
// Finds a profile's ID by exact name; returns an empty string when no profile has that name, which
// init checks for.
QString idOf(const QString &name)
{
    for (const ProfileStore::TProfile &p : Required(ProfileStore::SelectProfiles()))
        if (p.Name == name)
            return p.ID;
    return {};
}
} // namespace

// Drives the calendar-entry editor TfrmEditProfileDay and the profile-name editor TfrmEditProfile
// against the fixture's test database. Each test checks what the editor stores, the message and
// focus it shows, and whether it stays open.
class tst_ProfileEditors : public QObject, EditorFixture
{
    Q_OBJECT

    std::unique_ptr<TfrmEditProfileDay> editor;
    QString exam; // the ID of "考试作息"

    // Every calendar row as "profile|name|status|begin|end", by ID.
    QStringList calendar() const
    {
        // Rows are ordered by ID, so insertion order shows. A null DayName reads as empty, so a
        // nameless entry appears as "profile||status|begin|end".
        return db->Column(QStringLiteral(
            "select ProfileID || '|' || ifnull(DayName, '') || '|' || Status || '|' || BeginDate "
            "|| '|' || EndDate from quelm_ProfileDay order by ID"));
    }
    // Sets every control an add or change needs; the profile is chosen by its ID, not its
    // displayed name.
    void fillEditor(const QString &name, const QString &profile, const QDate &begin,
                    const QDate &end, bool enabled)
    {
        TypeText(editor->edtDayName, name);
        editor->ChooseProfile(profile);
        editor->deBeginDate->setDate(begin);
        editor->deEndDate->setDate(end);
        editor->chkEnabled->setChecked(enabled);
    }
    void openForAdd()
    {
        // The mode is set before the window is shown.
        editor->SetMode(EditMode::Add);
        editor->show();
    }

private slots:
    void init()
    {
        // Two profiles join the regular one, so the profile box later holds three entries.
        StartFixture(TMainLists::SetupProfileDayColumns);
        QVERIFY(ProfileStore::InsertProfile(QStringLiteral("考试作息")).Ok);
        QVERIFY(ProfileStore::InsertProfile(QStringLiteral("半天作息")).Ok);
        exam = idOf(QStringLiteral("考试作息"));
        QVERIFY(!exam.isEmpty());
        // The editor is built on the fixture's list, which it refreshes after a store.
        editor = std::make_unique<TfrmEditProfileDay>(list.get());
        editor->SetProfiles(Required(ProfileStore::SelectProfiles()));
    }
    void cleanup()
    {
        // The editor goes first, since it was built on list.get() and must not outlive the
        // fixture's list.
        editor.reset();
        StopFixture();
    }

    void freshCalendarEditor()
    {
        QCOMPARE(editor->windowTitle(), QStringLiteral("编辑：作息日历"));
        QVERIFY(!editor->isModal());
        // A new entry starts on today's date and enabled.
        QCOMPARE(editor->deBeginDate->date(), kToday);
        QVERIFY(editor->chkEnabled->isChecked());
        // The rule for overlapping entries is said where the dates are chosen.
        QVERIFY(editor->lblRule->text().contains(QStringLiteral("开始较晚的安排优先")));
        // The regular profile comes first, then the two inserted in init.
        QCOMPARE(editor->cbbProfile->count(), 3);
        QCOMPARE(editor->cbbProfile->itemText(0), ProfileStore::RegularName);
    }

    void calendarRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("withProfiles");
        QTest::addColumn<int>("endOffset");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // endOffset counts days after 2015-06-22: -1 puts the end on 2015-06-21, before the begin.
        QTest::newRow("end a day before begin")
            << "考试周" << true << -1 << "提示: 【结束日期】不能小于【开始日期】！"
            << "deEndDate";
        // With SetProfiles({}) there is no profile to choose.
        QTest::newRow("no profile to choose") << "考试周" << false << 6 << "提示: 请选择作息方案！"
                                              << "cbbProfile";
        QTest::newRow("NUL in the name") << QStringLiteral("考试") + QChar(u'\0') + "周" << true
                                         << 6 << "提示: 名称含有无效的空字符！"
                                         << "edtDayName";
    }
    // Nothing is stored and the editor stays open with the reason and the field at fault.
    void calendarRefusals()
    {
        QFETCH(QString, name);
        QFETCH(bool, withProfiles);
        QFETCH(int, endOffset);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        if (!withProfiles)
            editor->SetProfiles({});
        openForAdd();
        fillEditor(name, exam, QDate(2015, 6, 22), QDate(2015, 6, 22).addDays(endOffset), true);
        if (name.contains(QChar(u'\0')))
            editor->edtDayName->setText(name);
        ClickOK(editor->btnOk);
        QCOMPARE(editor->lblMsg->text(), message);
        // The field at fault gets the focus; it is compared by object name.
        QCOMPARE(editor->focusWidget()->objectName(), focus);
        QCOMPARE(calendar(), QStringList());
        QVERIFY(editor->isVisible());
    }

    void calendarAdds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("stored");
        QTest::newRow("enabled, name trimmed of ideographic blanks")
            << QStringLiteral("\u3000期末考试周 ") << true << "期末考试周|已启用";
        QTest::newRow("disabled") << "期中" << false << "期中|已禁用";
        // An empty name is accepted; calendar() shows it as an empty part.
        QTest::newRow("without a name") << "" << true << "|已启用";
    }
    void calendarAdds()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        QFETCH(QString, stored);
        // The Saved signal is spied on so the test can count one emission per successful add.
        QSignalSpy saved(editor.get(), &TfrmEditProfileDay::Saved);
        openForAdd();
        fillEditor(typed, exam, QDate(2015, 6, 22), QDate(2015, 6, 28), enabled);
        ClickOK(editor->btnOk);
        QCOMPARE(editor->lblMsg->text(), QStringLiteral("提示: 添加成功！"));
        const QStringList parts = stored.split(QLatin1Char('|'));
        // The expected row is built from the exam profile's ID, the row's two parts and the dates
        // filled in.
        QCOMPARE(calendar(), QStringList{exam + QLatin1Char('|') + parts[0] + QLatin1Char('|')
                                         + parts[1] + QStringLiteral("|2015-06-22|2015-06-28")});
        QCOMPARE(saved.size(), 1);
        // The list shows it with the profile's name; the editor is ready for the next entry.
        QCOMPARE(list->GetRowCount(), 1);
        QCOMPARE(list->GetCell(ProfileDayCol::ProfileName, 0), QStringLiteral("考试作息"));
        QCOMPARE(editor->edtDayName->text(), QString());
        QVERIFY(editor->isVisible());
    }

    // A change loads the row (a disabled one unticked), and stores profile, dates and status.
    void calendarChange()
    {
        // The row is inserted enabled and then disabled through the store, and the list is
        // reloaded after each step, so LoadRow sees the disabled status.
        QVERIFY(ProfileStore::InsertProfileDay(exam, QStringLiteral("考试周"),
                                               QStringLiteral("2015-06-22"),
                                               QStringLiteral("2015-06-28"))
                    .Ok);
        Required(LoadProfileDayList(*list));
        const QString id = list->GetCell(ProfileDayCol::ID, 0);
        QVERIFY(ProfileStore::SetProfileDayStatus(id, false).Ok);
        Required(LoadProfileDayList(*list));
        QString error;
        // LoadRow fills the controls first; only then is the mode switched to Change.
        QVERIFY(editor->LoadRow(*list->GetRow(0), &error));
        editor->SetMode(EditMode::Change);
        QCOMPARE(editor->cbbProfile->currentText(), QStringLiteral("考试作息"));
        QCOMPARE(editor->deEndDate->date(), QDate(2015, 6, 28));
        QVERIFY(!editor->chkEnabled->isChecked());

        const QString half = idOf(QStringLiteral("半天作息"));
        editor->show();
        fillEditor(QStringLiteral("运动会"), half, QDate(2015, 6, 24), QDate(2015, 6, 24), true);
        ClickOK(editor->btnOk);
        // A change reports success in an info dialog and then closes the editor, unlike an add.
        QCOMPARE(dialogs->Infos, QStringList{QStringLiteral("修改成功！")});
        QCOMPARE(calendar(),
                 QStringList{half + QStringLiteral("|运动会|已启用|2015-06-24|2015-06-24")});
        QVERIFY(!editor->isVisible());
    }

    // An A/B cycle and a make-up day go in with their rules, read back into the controls, and
    // the editor shows what they cover before OK.
    void calendarRulesRoundTrip_data()
    {
        QTest::addColumn<int>("repeat");
        QTest::addColumn<QString>("stored"); // EveryWeeks|CycleWeek|CycleStart|AsWeekday
        QTest::addColumn<QString>("preview");
        // Counted from Thursday 2015-06-25, week 1 is 06-22 to 06-28 and week 2 is 06-29 to 07-05.
        // Repeating every two weeks, week 2 falls again on 07-13 to 07-19, the last week inside
        // the chosen range.
        QTest::addRow("B week of two, counted from a Thursday")
            << int(TfrmEditProfileDay::Cycle) << "2|2|2015-06-25|0"
            << "接下来轮到：2015-06-29 至 2015-07-05；2015-07-13 至 2015-07-19";
        // 2015-06-28 is a Sunday, worked as a Monday. The combo's index 0 is stored as AsWeekday
        // 1, and CycleStart stays null.
        QTest::addRow("make-up Sunday as Monday") << int(TfrmEditProfileDay::MakeUp) << "1|1||1"
                                                  << "调休上班：2015-06-28（周日）按 周一 上课";
    }
    void calendarRulesRoundTrip()
    {
        QFETCH(int, repeat);
        QFETCH(QString, stored);
        QFETCH(QString, preview);
        openForAdd();
        const bool cycle = repeat == TfrmEditProfileDay::Cycle;
        const QDate begin = cycle ? QDate(2015, 6, 22) : QDate(2015, 6, 28);
        const QDate end = cycle ? QDate(2015, 7, 19) : begin;
        fillEditor(QStringLiteral("轮换"), exam, begin, end, true);
        editor->cbbRepeat->setCurrentIndex(repeat);
        // A cycle shows the weeks spinner and keeps the profile box enabled; a make-up day shows
        // the weekday box and disables the profile box.
        QVERIFY(editor->spnEveryWeeks->isVisible() == cycle);
        QVERIFY(editor->cbbAsWeekday->isVisible() == !cycle);
        QCOMPARE(editor->cbbProfile->isEnabled(), cycle);
        if (cycle) {
            editor->spnEveryWeeks->setValue(2);
            editor->spnCycleWeek->setValue(2);
            editor->deCycleStart->setDate(QDate(2015, 6, 25));
        } else {
            editor->cbbAsWeekday->setCurrentIndex(0);
        }
        QCOMPARE(editor->PreviewText(QDate(2015, 6, 1)), preview);
        ClickOK(editor->btnOk);
        QCOMPARE(db->Column(QStringLiteral(
                     "select EveryWeeks || '|' || CycleWeek || '|' || ifnull(CycleStart, '') || "
                     "'|' || AsWeekday from quelm_ProfileDayRule")),
                 QStringList{stored});
        // A make-up row keeps no profile of its own.
        QCOMPARE(db->Column(QStringLiteral("select ProfileID from quelm_ProfileDay")),
                 QStringList{cycle ? exam : ProfileStore::RegularId});

        Required(LoadProfileDayList(*list));
        // A second editor built from the reloaded list must read back the same repeat kind and
        // rule.
        TfrmEditProfileDay again(list.get());
        again.SetProfiles(Required(ProfileStore::SelectProfiles()));
        QVERIFY(again.LoadRow(*list->GetRow(0)));
        QCOMPARE(again.cbbRepeat->currentIndex(), repeat);
        QCOMPARE(again.Rule(), editor->Rule());
        // The list's Rule column describes the rule in words.
        QCOMPARE(list->GetCell(ProfileDayCol::Rule, 0),
                 cycle ? QStringLiteral("每 2 周的第 2 周") : QStringLiteral("调休上班（按周一）"));
    }

    // A row deleted while the editor was open: nothing stored, the operator's input kept.
    void calendarChangeOfADeletedRow()
    {
        QVERIFY(ProfileStore::InsertProfileDay(exam, QStringLiteral("考试周"),
                                               QStringLiteral("2015-06-22"),
                                               QStringLiteral("2015-06-28"))
                    .Ok);
        Required(LoadProfileDayList(*list));
        QVERIFY(editor->LoadRow(*list->GetRow(0)));
        editor->SetMode(EditMode::Change);
        editor->show();
        // The row is removed after it was loaded, so OK has nothing left to change.
        QVERIFY(ProfileStore::DeleteAllProfileDays().Ok);
        TypeText(editor->edtDayName, QStringLiteral("改名"));
        ClickOK(editor->btnOk);
        QCOMPARE(calendar(), QStringList());
        QVERIFY(!dialogs->Infos.contains(QStringLiteral("修改成功！")));
        // The refusal may come as a message or as an error, and the typed name stays in the field.
        QVERIFY(!dialogs->Messages.isEmpty() || !dialogs->Errors.isEmpty());
        QCOMPARE(editor->edtDayName->text(), QStringLiteral("改名"));
        QVERIFY(editor->isVisible());
    }

    // A stored row whose date does not read leaves the editor exactly as it was.
    void calendarRowWithABadDate()
    {
        // 2015-13-40 has no month 13, so LoadRow fails, names that text in its error, and leaves
        // the typed name and the begin date as they were.
        db->Exec(QStringLiteral("insert into quelm_ProfileDay (ProfileID, DayName, Status, "
                                "BeginDate, EndDate) values (%1, '坏', '已启用', '2015-13-40', "
                                "'2015-06-28')")
                     .arg(exam));
        Required(LoadProfileDayList(*list));
        TypeText(editor->edtDayName, QStringLiteral("原样"));
        QString error;
        QVERIFY(!editor->LoadRow(*list->GetRow(0), &error));
        QVERIFY2(error.contains(QStringLiteral("2015-13-40")), qPrintable(error));
        QCOMPARE(editor->edtDayName->text(), QStringLiteral("原样"));
        QCOMPARE(editor->deBeginDate->date(), kToday);
    }

    void profileNameRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << ""
                               << "提示: 请填写作息方案名称！";
        // Ideographic blanks are trimmed like plain ones, so this name is empty.
        QTest::newRow("ideographic blanks only") << "\u3000\u3000"
                                                 << "提示: 请填写作息方案名称！";
        // The regular profile's name clashes too, though init did not insert it.
        QTest::newRow("the regular profile's name") << "常规作息"
                                                    << "提示: 此作息方案名称已存在: 常规作息";
        // Blanks are trimmed before the clash check, and the message shows the trimmed name.
        QTest::newRow("another's name, blanks around") << " 考试作息 "
                                                       << "提示: 此作息方案名称已存在: 考试作息";
        QTest::newRow("NUL") << QStringLiteral("考试") + QChar(u'\0')
                             << "提示: 作息方案名称含有无效的空字符！";
    }
    void profileNameRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        TfrmEditProfile names;
        QSignalSpy saved(&names, &TfrmEditProfile::ProfileSaved);
        names.OpenForAdd();
        names.edtProfileName->setText(name);
        ClickOK(names.btnOk);
        QCOMPARE(names.lblMsg->text(), message);
        QCOMPARE(saved.size(), 0);
        // Three profiles: the regular one plus the two from init, so nothing was added.
        QCOMPARE(Required(ProfileStore::SelectProfiles()).size(), 3);
        QVERIFY(names.isVisible());
    }

    void profileNameAddAndRename()
    {
        TfrmEditProfile names;
        QSignalSpy saved(&names, &TfrmEditProfile::ProfileSaved);
        names.OpenForAdd();
        QCOMPARE(names.windowTitle(), QStringLiteral("新建作息方案"));
        // The trailing blank is trimmed, and ProfileSaved carries the trimmed name.
        TypeText(names.edtProfileName, QStringLiteral("运动会作息 "));
        ClickOK(names.btnOk);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0).at(0).toString(), QStringLiteral("运动会作息"));
        QVERIFY(!names.isVisible());
        const QString sports = idOf(QStringLiteral("运动会作息"));
        QVERIFY(!sports.isEmpty());

        // Its own name is no clash; another's is.
        names.OpenForRename(sports, QStringLiteral("运动会作息"));
        QCOMPARE(names.edtProfileName->text(), QStringLiteral("运动会作息"));
        ClickOK(names.btnOk);
        QVERIFY(!names.isVisible());
        names.OpenForRename(sports, QStringLiteral("运动会作息"));
        TypeText(names.edtProfileName, QStringLiteral("半天作息"));
        ClickOK(names.btnOk);
        QCOMPARE(names.lblMsg->text(), QStringLiteral("提示: 此作息方案名称已存在: 半天作息"));
        TypeText(names.edtProfileName, QStringLiteral("秋季运动会"));
        ClickOK(names.btnOk);
        // The rename keeps the profile's ID.
        QCOMPARE(idOf(QStringLiteral("秋季运动会")), sports);
        // The unchanged name stored nothing and said nothing.
        QCOMPARE(saved.size(), 2);
    }
};

// Widgets are shown here, so a full application is needed.
QTEST_MAIN(tst_ProfileEditors)
#include "tst_ProfileEditors.moc"
