/*
 * Edits one calendar entry that puts a day profile in force over a date range. The entry repeats
 * every week, applies to one week of a rotating cycle, or marks make-up workdays that follow
 * another weekday's timetable. The constructor builds the controls and wires each field to
 * FollowRepeat, which shows only the chosen repeat's controls and refreshes the preview from
 * PreviewText. OK runs CheckFields, which copies the form into the F-fields; AddEntry or SaveEntry
 * then writes those fields through ProfileStore and reloads the list. Saved is emitted after each
 * successful write.
 */
#include "editors/ufrmEditProfileDay.h"

#include "GHelper/Dialogs.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/StoredValues.h"
#include "grid/TGridData.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"
#include "platform/Clock.h"
#include "schedule/DueRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <limits>

TfrmEditProfileDay::TfrmEditProfileDay(TVirtualTreeAdapter *list, QWidget *parent)
    : TToolDialog(parent)
    , FList(list)
{
    setObjectName(QStringLiteral("frmEditProfileDay"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(420, 466);
    EditorWidgets::ApplyWindowFont(this);
    setWindowTitle(QStringLiteral("编辑：作息日历"));

    // Each caption sits at x 40, 4 pixels below its field's top, so the text lines up with a
    // 24-pixel-high field.
    auto caption = [this](const QString &text, int top) {
        auto *label = new QLabel(text, this);
        label->move(40, top + 4);
        return label;
    };
    lbl1 = caption(QStringLiteral("名称:"), 28);
    lbl2 = caption(QStringLiteral("作息方案:"), 59);
    lbl3 = caption(QStringLiteral("开始日期:"), 90);
    lbl4 = caption(QStringLiteral("结束日期:"), 121);
    edtDayName = new QLineEdit(this);
    edtDayName->setObjectName(QStringLiteral("edtDayName"));
    edtDayName->setAccessibleName(QStringLiteral("名称"));
    edtDayName->setPlaceholderText(QStringLiteral("如：期末考试周（可不填）"));
    edtDayName->setGeometry(124, 28, 234, 24);
    edtDayName->setMaxLength(std::numeric_limits<int>::max());
    cbbProfile = new QComboBox(this);
    cbbProfile->setObjectName(QStringLiteral("cbbProfile"));
    cbbProfile->setAccessibleName(QStringLiteral("作息方案"));
    cbbProfile->setGeometry(124, 59, 234, 24);
    // FDates keeps the begin and end fields as one pair; LoadRow loads through it and CheckFields
    // checks their order through it.
    FDates = EditorWidgets::TDateRange(this, 124, 90, 234);
    deBeginDate = FDates.Begin;
    deEndDate = FDates.End;
    auto *lblRepeat = caption(QStringLiteral("重复:"), 152);
    cbbRepeat = new QComboBox(this);
    cbbRepeat->setObjectName(QStringLiteral("cbbRepeat"));
    cbbRepeat->setAccessibleName(QStringLiteral("重复"));
    // The item indexes are what Rule, FollowRepeat and LoadRow compare with EveryWeek, Cycle and
    // MakeUp, so the order of these items must match those values.
    cbbRepeat->addItems({QStringLiteral("日期范围内每周"), QStringLiteral("轮换：每几周中的一周"),
                         QStringLiteral("调休上班（按某个星期上课）")});
    cbbRepeat->setGeometry(124, 152, 234, 24);
    lblRepeat->setBuddy(cbbRepeat);

    // A cycle: "每 [2] 周一轮，第 [2] 周", counted from the week of a date.
    lblCycle = new QLabel(QStringLiteral("每"), this);
    lblCycle->move(124, 187);
    spnEveryWeeks = new QSpinBox(this);
    spnEveryWeeks->setObjectName(QStringLiteral("spnEveryWeeks"));
    spnEveryWeeks->setAccessibleName(QStringLiteral("每几周一轮"));
    // A cycle has 2 to 8 weeks; a length of 1 is the plain weekly item, and PreviewText treats
    // EveryWeeks up to 1 as covering every day.
    spnEveryWeeks->setRange(2, 8);
    spnEveryWeeks->setGeometry(142, 183, 50, 24);
    lblCycleWeek = new QLabel(QStringLiteral("周一轮，本安排为第"), this);
    lblCycleWeek->move(196, 187);
    spnCycleWeek = new QSpinBox(this);
    spnCycleWeek->setObjectName(QStringLiteral("spnCycleWeek"));
    spnCycleWeek->setAccessibleName(QStringLiteral("第几周"));
    // The range 1 to 2 matches the starting cycle length of 2; the valueChanged handler below
    // keeps the maximum equal to spnEveryWeeks.
    spnCycleWeek->setRange(1, 2);
    spnCycleWeek->setGeometry(330, 183, 50, 24);
    lblCycle->setBuddy(spnEveryWeeks);
    lblCycleWeek->setBuddy(spnCycleWeek);
    lblCycleStart = caption(QStringLiteral("轮换起算:"), 214);
    deCycleStart = EditorWidgets::NewDateField(this, 124, 214, 234, 24);
    deCycleStart->setObjectName(QStringLiteral("deCycleStart"));
    deCycleStart->setAccessibleName(QStringLiteral("轮换从这一天所在的周算起"));
    lblCycleStart->setBuddy(deCycleStart);

    // A make-up day: "按 [周一] 上课".
    lblAsWeekday = caption(QStringLiteral("按星期:"), 183);
    cbbAsWeekday = new QComboBox(this);
    cbbAsWeekday->setObjectName(QStringLiteral("cbbAsWeekday"));
    cbbAsWeekday->setAccessibleName(QStringLiteral("调休上班按星期几上课"));
    for (int d = 1; d <= 7; ++d)
        cbbAsWeekday->addItem(QStringLiteral("周") + StoredValues::WeekdayChar(d));
    cbbAsWeekday->setGeometry(124, 183, 234, 24);
    lblAsWeekday->setBuddy(cbbAsWeekday);

    chkEnabled = new QCheckBox(QStringLiteral("启用"), this);
    chkEnabled->setObjectName(QStringLiteral("chkEnabled"));
    chkEnabled->setGeometry(124, 245, 234, 24);
    // A new entry starts enabled.
    chkEnabled->setChecked(true);
    lbl1->setBuddy(edtDayName);
    lbl2->setBuddy(cbbProfile);
    lbl3->setBuddy(deBeginDate);
    lbl4->setBuddy(deEndDate);

    lblRule = new QLabel(OverlapRuleText(), this);
    lblRule->setObjectName(QStringLiteral("lblRule"));
    lblRule->setWordWrap(true);
    lblRule->setGeometry(40, 275, 340, 52);
    lblPreview = new QLabel(this);
    lblPreview->setObjectName(QStringLiteral("lblPreview"));
    lblPreview->setWordWrap(true);
    lblPreview->setGeometry(40, 329, 340, 72);
    lblMsg = EditorWidgets::NewMessageLine(this, 40, 405, 355);
    const EditorWidgets::TOkCancel buttons = EditorWidgets::NewOkCancel(this, 218, 303, 432);
    btnOk = buttons.Ok;
    btnCancel = buttons.Cancel;

    connect(btnOk, &QPushButton::clicked, this, &TfrmEditProfileDay::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(cbbRepeat, &QComboBox::currentIndexChanged, this, &TfrmEditProfileDay::FollowRepeat);
    // Changing the cycle length moves spnCycleWeek's maximum with it, and QSpinBox clamps the
    // value. Example: every 3 weeks with week 3, then every 2, leaves week 2.
    connect(spnEveryWeeks, &QSpinBox::valueChanged, this, [this](int every) {
        spnCycleWeek->setMaximum(every);
        FollowRepeat();
    });
    connect(spnCycleWeek, &QSpinBox::valueChanged, this, &TfrmEditProfileDay::FollowRepeat);
    // Any of the three dates changing refreshes the preview.
    for (QDateEdit *date : {deBeginDate, deEndDate, deCycleStart})
        connect(date, &QDateEdit::dateChanged, this, &TfrmEditProfileDay::FollowRepeat);
    connect(cbbAsWeekday, &QComboBox::currentIndexChanged, this, &TfrmEditProfileDay::FollowRepeat);
    // Called once so the controls match the first repeat item and the preview is filled before the
    // window opens.
    FollowRepeat();

    InstallKeyPreview();
}

QString TfrmEditProfileDay::OverlapRuleText()
{
    return QStringLiteral("在日期范围内只播放该作息方案的每天、每周、每月计划；"
                          "日期重叠时，开始较晚的安排优先（同一天开始的，后添加的优先）；"
                          "轮换的安排只在它那一周参与。");
}

// Only the chosen repeat's fields go into the rule; the weekly item leaves a default TDayRule.
// CheckFields and PreviewText both read the form through this one method.
ProfileStore::TDayRule TfrmEditProfileDay::Rule() const
{
    ProfileStore::TDayRule rule;
    if (cbbRepeat->currentIndex() == Cycle) {
        rule.EveryWeeks = spnEveryWeeks->value();
        rule.CycleWeek = spnCycleWeek->value();
        rule.CycleStart = EditorWidgets::DateText(deCycleStart);
    } else if (cbbRepeat->currentIndex() == MakeUp) {
        rule.AsWeekday = cbbAsWeekday->currentIndex() + 1;
    }
    return rule;
}

QString TfrmEditProfileDay::PreviewText(const QDate &from) const
{
    const QDate begin = deBeginDate->date();
    const QDate end = deEndDate->date();
    // A reversed range gives an empty preview; CheckFields refuses it on OK.
    if (end < begin)
        return {};
    const ProfileStore::TDayRule rule = Rule();
    auto dayText = [](const QDate &d) {
        return StoredValues::DateText(d)
               + QStringLiteral("（周%1）").arg(StoredValues::WeekdayChar(d.dayOfWeek()));
    };
    QStringList parts;
    // The preview starts at the later of the given day and the range's begin, so days already past
    // are not listed.
    const QDate first = qMax(from, begin);
    if (rule.AsWeekday) {
        // Lists at most three days from that start to the end; for example, a five-day range still
        // ahead shows its first three.
        for (QDate d = first; d <= end && parts.size() < 3; d = d.addDays(1))
            parts << dayText(d)
                         + QStringLiteral("按 周%1 上课")
                               .arg(StoredValues::WeekdayChar(rule.AsWeekday));
        // An empty list means the whole range lies before the start day.
        return parts.isEmpty() ? QStringLiteral("日期范围已过")
                               : QStringLiteral("调休上班：") + parts.join(u'；');
    }
    if (rule.EveryWeeks <= 1)
        return QStringLiteral("覆盖 %1 至 %2 的每一天")
            .arg(StoredValues::DateText(begin), StoredValues::DateText(end));
    // A scratch row carries the cycle cells, so the preview asks DueRules::CycleWeekOf with the
    // same cells a stored row has.
    TGridData row;
    row.Cells[ProfileDayCol::EveryWeeks] = QString::number(rule.EveryWeeks);
    row.Cells[ProfileDayCol::CycleWeek] = QString::number(rule.CycleWeek);
    row.Cells[ProfileDayCol::CycleStart] = rule.CycleStart;
    // The next weeks it covers, each from its first to its last day within the range.
    for (QDate monday = first.addDays(1 - first.dayOfWeek()); monday <= end && parts.size() < 4;
         monday = monday.addDays(7)) {
        // Weeks whose number in the cycle differs are skipped; up to four matching weeks are
        // listed. The loop starts at the Monday of the first day's week: a Thursday, day 4, steps
        // back 3 days.
        if (DueRules::CycleWeekOf(row, monday) != rule.CycleWeek)
            continue;
        // The first and last weeks are clipped to the range. Example: a range ending on a
        // Wednesday shows its last week as Monday to Wednesday.
        const QDate a = qMax(monday, first);
        const QDate b = qMin(monday.addDays(6), end);
        parts
            << QStringLiteral("%1 至 %2").arg(StoredValues::DateText(a), StoredValues::DateText(b));
    }
    return parts.isEmpty() ? QStringLiteral("日期范围内没有轮到的周")
                           : QStringLiteral("接下来轮到：") + parts.join(u'；');
}

void TfrmEditProfileDay::FollowRepeat()
{
    const int repeat = cbbRepeat->currentIndex();
    // The six cycle controls show only for Cycle and the make-up pair only for MakeUp; the weekly
    // item shows neither.
    for (QWidget *w : std::initializer_list<QWidget *>{lblCycle, spnEveryWeeks, lblCycleWeek,
                                                       spnCycleWeek, lblCycleStart, deCycleStart})
        w->setVisible(repeat == Cycle);
    lblAsWeekday->setVisible(repeat == MakeUp);
    cbbAsWeekday->setVisible(repeat == MakeUp);
    // A make-up day takes the profile of the weekday it runs as.
    cbbProfile->setEnabled(repeat != MakeUp);
    // The preview is always computed from today's date.
    lblPreview->setText(PreviewText(Clock::Today()));
}

QString TfrmEditProfileDay::DeletedWhileOpenText()
{
    return QStringLiteral("此作息安排已被删除，修改未保存。");
}

void TfrmEditProfileDay::SetMode(EditMode mode)
{
    FMode = mode;
    btnOk->setText(EditorWidgets::OkCaption(mode));
}

void TfrmEditProfileDay::SetProfiles(const QList<ProfileStore::TProfile> &profiles)
{
    // The current choice is remembered by its ID, not by its position, because the refill can
    // reorder or drop profiles.
    const QVariant chosen = cbbProfile->currentData();
    cbbProfile->clear();
    for (const ProfileStore::TProfile &p : profiles)
        cbbProfile->addItem(p.Name, p.ID);
    const int index = chosen.isValid() ? cbbProfile->findData(chosen) : -1;
    // The old choice stays selected if its ID is still listed; otherwise the first profile is
    // chosen, or none when the list is empty.
    cbbProfile->setCurrentIndex(index >= 0 ? index : (cbbProfile->count() > 0 ? 0 : -1));
}

void TfrmEditProfileDay::ChooseProfile(const QString &id)
{
    // An unknown ID leaves the current choice unchanged.
    const int index = cbbProfile->findData(id);
    if (index >= 0)
        cbbProfile->setCurrentIndex(index);
}

bool TfrmEditProfileDay::LoadRow(const TGridData &row, QString *error)
{
    // The dates are checked first; on failure the form stays as it was and the reason goes to
    // *error.
    if (!FDates.Load(row.Cells[ProfileDayCol::BeginDate], row.Cells[ProfileDayCol::EndDate], error))
        return false;
    // The entry's ID is kept for SaveEntry's update.
    FEntryId = row.Cells[ProfileDayCol::ID];
    // A row whose profile is gone shows no profile: OK then asks for one.
    const int profile = cbbProfile->findData(row.Cells[ProfileDayCol::ProfileID]);
    cbbProfile->setCurrentIndex(profile);
    edtDayName->setText(row.Cells[ProfileDayCol::DayName]);
    chkEnabled->setChecked(DueRules::IsEnabled(row.Cells[ProfileDayCol::Status]));
    // Make-up is tested first, so a row with a make-up weekday loads as make-up whatever its cycle
    // cells hold.
    if (const int weekday = DueRules::MakeUpWeekday(row)) {
        cbbRepeat->setCurrentIndex(MakeUp);
        cbbAsWeekday->setCurrentIndex(weekday - 1);
    } else if (const int every = row.Cells[ProfileDayCol::EveryWeeks].toInt(); every > 1) {
        cbbRepeat->setCurrentIndex(Cycle);
        // The length is set before the week because its handler raises spnCycleWeek's maximum; in
        // the other order, week 3 of 3 would be clamped to 2.
        spnEveryWeeks->setValue(every);
        spnCycleWeek->setValue(row.Cells[ProfileDayCol::CycleWeek].toInt());
        // An unreadable cycle start leaves the previously shown date.
        if (const QDate start = DueRules::ReadDate(row.Cells[ProfileDayCol::CycleStart]);
            start.isValid())
            deCycleStart->setDate(start);
    } else {
        cbbRepeat->setCurrentIndex(EveryWeek);
    }
    // Called directly because setting an index that is already current emits no signal, so the
    // visible controls and the preview could otherwise stay stale.
    FollowRepeat();
    lblMsg->setText(QStringLiteral("提示:-"));
    return true;
}

bool TfrmEditProfileDay::CheckFields()
{
    // The name may stay empty after trimming; only a NUL character is refused.
    FDayName = edtDayName->text().trimmed();
    if (StoredValues::HasNul(FDayName)) {
        lblMsg->setText(QStringLiteral("提示: 名称含有无效的空字符！"));
        edtDayName->setFocus();
        return false;
    }
    FRule = Rule();
    // A profile is required unless the entry is a make-up day.
    if (cbbProfile->currentIndex() < 0 && !FRule.AsWeekday) {
        lblMsg->setText(QStringLiteral("提示: 请选择作息方案！"));
        cbbProfile->setFocus();
        return false;
    }
    // A make-up day is stored under RegularId whatever the disabled combo still shows.
    FProfileId = FRule.AsWeekday ? ProfileStore::RegularId : cbbProfile->currentData().toString();
    // When the range is out of order, the end date gets the focus and nothing is stored.
    if (!FDates.InOrder(lblMsg)) {
        deEndDate->setFocus();
        return false;
    }
    // The dates and the enabled flag are copied only after every check has passed.
    FBeginDate = EditorWidgets::DateText(deBeginDate);
    FEndDate = EditorWidgets::DateText(deEndDate);
    FEnabled = chkEnabled->isChecked();
    return true;
}

namespace {

// The ID of the newest calendar row: the one just added (one operator, one window).
QString newestId(const TVirtualTreeAdapter &list)
{
    // Takes the numerically largest ID, so "12" beats "9" where a text comparison would not. An ID
    // that is not a number reads as 0, and an empty list gives an empty text.
    QString newest;
    for (int row = 0; row < list.GetRowCount(); ++row) {
        const QString id = list.GetCell(ProfileDayCol::ID, row);
        if (newest.isEmpty() || id.toLongLong() > newest.toLongLong())
            newest = id;
    }
    return newest;
}

} // namespace

bool TfrmEditProfileDay::AddEntry()
{
    // The insert takes no enabled flag; the status is set afterwards.
    if (!ShownIfFailed(
            ProfileStore::InsertProfileDay(FProfileId, FDayName, FBeginDate, FEndDate, FRule))) {
        lblMsg->setText(QStringLiteral("提示: 添加失败！"));
        return false;
    }
    // New rows are stored enabled; one added disabled is then switched off.
    if (FList)
        ShownIfLoadFailed(LoadProfileDayList(*FList));
    // Finding the new ID needs the reloaded list, so the switch-off happens only when FList is
    // set.
    if (!FEnabled && FList) {
        const QString id = newestId(*FList);
        // The list is reloaded a second time only when the status write succeeded, so the new row
        // shows as disabled.
        if (!id.isEmpty() && ShownIfFailed(ProfileStore::SetProfileDayStatus(id, false)))
            ShownIfLoadFailed(LoadProfileDayList(*FList));
    }
    // Adding keeps the window open with a success hint; btnOkClick then clears the name for the
    // next entry.
    lblMsg->setText(QStringLiteral("提示: 添加成功！"));
    emit Saved();
    return true;
}

bool TfrmEditProfileDay::SaveEntry()
{
    // The update carries no enabled flag; the status is written separately once the row is known
    // to exist.
    const DbResult result =
        ProfileStore::UpdateProfileDay(FEntryId, FProfileId, FDayName, FBeginDate, FEndDate, FRule);
    if (!ShownIfFailed(result)) {
        ShowInfo(QStringLiteral("修改失败！"));
        return false;
    }
    // Zero changed rows means no row has this ID any more: the hint and an error box both say so,
    // and the window stays open.
    if (result.Changes == 0) {
        lblMsg->setText(QStringLiteral("提示: ") + DeletedWhileOpenText());
        ShowError(DeletedWhileOpenText());
        return false;
    }
    // The status is written only after the update has found the row.
    if (!ShownIfFailed(ProfileStore::SetProfileDayStatus(FEntryId, FEnabled))) {
        ShowInfo(QStringLiteral("修改失败！"));
        return false;
    }
    ShowInfo(QStringLiteral("修改成功！"));
    // The list is reloaded after the success box is shown.
    if (FList)
        ShownIfLoadFailed(LoadProfileDayList(*FList));
    emit Saved();
    return true;
}

void TfrmEditProfileDay::btnOkClick()
{
    if (!CheckFields())
        return;
    // Adding keeps the window open and empties the name; a change closes the window only after a
    // successful save.
    if (IsAddMode()) {
        if (AddEntry())
            edtDayName->clear();
    } else if (SaveEntry()) {
        close();
    }
}
