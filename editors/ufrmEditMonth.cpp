/*
 * Builds the monthly plan editor on top of the shared plan editor. The play date takes one of two
 * forms: a day number from cbbDay, or an nth-weekday rule from cbbNth and cbbWeekday. Only the
 * chosen form's controls are enabled. LoadRow parses the stored play date both ways before
 * touching any control, and FillKindFields turns the chosen form back into stored text through
 * StoredValues. Key presses on cbbDay that reach eventFilter are screened so that only digits and
 * control keys get through.
 */
#include "editors/ufrmEditMonth.h"

#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/StoredValues.h"
#include "editors/EditorWidgets.h"
#include "grid/TGridData.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>

TfrmEditMonth::TfrmEditMonth(TVirtualTreeAdapter *list, QWidget *parent)
    : TfrmEditMaster(list, parent)
{
    setObjectName(QStringLiteral("frmEditMonth"));
    setWindowTitle(QStringLiteral("编辑：每月定期播放"));
    // "号" just right of cbbDay (133 + 76 within the group box, less the label's 20).
    CreateNameControls(404, QStringLiteral("播放日期:   每月                     号"),
                       {-1, -1, 191});
    cbbDay = new QComboBox(gbTime);
    cbbDay->setObjectName(QStringLiteral("cbbDay"));
    cbbDay->setAccessibleName(QStringLiteral("播放日期：每月几号"));
    cbbDay->setEditable(false);
    cbbDay->setGeometry(133, 57, 76, 24);
    {
        const QSignalBlocker blocker(cbbDay);
        cbbDay->clear();
        // Items are the texts "1" to "31" at indexes 0 to 30, so SelectComboItem can find a day by
        // its text and toInt reads it back.
        for (int day = 1; day <= 31; ++day)
            cbbDay->addItem(QString::number(day));
        cbbDay->setCurrentIndex(0);
    }
    connect(cbbDay, &QComboBox::currentIndexChanged, this, &TfrmEditMonth::cbbDayChange);

    auto *byWeekday = new QLabel(QStringLiteral("或按星期:"), gbTime);
    byWeekday->move(250, 61);
    cbbNth = new QComboBox(gbTime);
    cbbNth->setObjectName(QStringLiteral("cbbNth"));
    cbbNth->setAccessibleName(QStringLiteral("播放日期：每月第几个星期几"));
    // Index 0 means the day-number form, indexes 1 to 4 are the nth weekday, and index 5 stands
    // for the last one; FillKindFields and LoadRow map 5 to and from MonthWeekday::Last.
    cbbNth->addItems({QStringLiteral("（按日期）"), QStringLiteral("第一个"),
                      QStringLiteral("第二个"), QStringLiteral("第三个"), QStringLiteral("第四个"),
                      QStringLiteral("最后一个")});
    cbbNth->setGeometry(318, 57, 100, 24);
    cbbWeekday = new QComboBox(gbTime);
    cbbWeekday->setObjectName(QStringLiteral("cbbWeekday"));
    cbbWeekday->setAccessibleName(QStringLiteral("播放日期：星期几"));
    // Index 0 to 6 holds weekday 1 to 7, so the stored DayOfWeek is the index plus one.
    for (int d = 1; d <= 7; ++d)
        cbbWeekday->addItem(QStringLiteral("周") + StoredValues::WeekdayChar(d));
    cbbWeekday->setGeometry(423, 57, 70, 24);
    byWeekday->setBuddy(cbbNth);
    // One of the two forms at a time: the other's controls stand aside.
    const auto follow = [this] {
        const bool weekday = cbbNth->currentIndex() > 0;
        cbbDay->setEnabled(!weekday);
        cbbWeekday->setEnabled(weekday);
    };
    connect(cbbNth, &QComboBox::currentIndexChanged, this, follow);
    // Run once so the enabled states match the starting index 0: cbbDay on, cbbWeekday off.
    follow();
    PrepareChildren();
}

QString TfrmEditMonth::Kind() const
{
    return PlanKindText(PlanKind::Monthly);
}

void TfrmEditMonth::cbbDayChange()
{
    if (cbbDay->currentText().toInt() > 31) {
        SetMessage(QStringLiteral("提示: 没有大于31号的月份！"));
        SelectComboItem(cbbDay, QStringLiteral("31"));
    }
}

bool TfrmEditMonth::cbbDayKeyPress(QKeyEvent *event)
{
    // Keys that carry no text, such as arrows, are let through.
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    // Control characters (backspace, Enter, Esc) keep their meaning.
    return c.isPrint() && !digit;
}

bool TfrmEditMonth::eventFilter(QObject *watched, QEvent *event)
{
    // A true result swallows the key; every other event goes on to the base filter, so the
    // window's own key handling still runs.
    if (watched == cbbDay && event->type() == QEvent::KeyPress
        && cbbDayKeyPress(static_cast<QKeyEvent *>(event)))
        return true;
    return TfrmEditMaster::eventFilter(watched, event);
}

void TfrmEditMonth::FillKindFields(TPlanDraft &draft) const
{
    // In the weekday form cbbDay's value is ignored entirely.
    if (const int nth = cbbNth->currentIndex(); nth > 0) {
        StoredValues::MonthWeekday rule;
        // Example: "第三个" at index 3 stays Nth 3, and "最后一个" at index 5 becomes Last.
        rule.Nth = nth == 5 ? StoredValues::MonthWeekday::Last : nth;
        rule.DayOfWeek = cbbWeekday->currentIndex() + 1;
        draft.PlayDate = StoredValues::MonthWeekdayText(rule);
        return;
    }
    // Example: "15" in cbbDay gives MonthDayText(15).
    draft.PlayDate = StoredValues::MonthDayText(cbbDay->currentText().toInt());
}

bool TfrmEditMonth::LoadRow(const TGridData &row, QString *error)
{
    const QString &playDate = row.Cells[PlanCol::PlayDate];
    const int day = StoredValues::ParseMonthDay(playDate);
    const auto byWeekday = StoredValues::ParseMonthWeekday(playDate);
    // A row fails only when neither parser reads the text, and this is checked before
    // LoadCommonRow so a bad row changes nothing.
    if (day == 0 && !byWeekday) {
        if (error)
            *error = QStringLiteral("“%1”不是有效的每月播放日期").arg(playDate);
        return false;
    }
    // LoadCommonRow can still refuse on the row's other dates; the name and play date are then
    // left as they were.
    if (!LoadCommonRow(row, true, error))
        return false;
    LoadNameCells(row);
    if (byWeekday) {
        // This is the inverse of FillKindFields' mapping, so Last goes back to index 5.
        cbbNth->setCurrentIndex(
            byWeekday->Nth == StoredValues::MonthWeekday::Last ? 5 : byWeekday->Nth);
        cbbWeekday->setCurrentIndex(byWeekday->DayOfWeek - 1);
    } else {
        // Index 0 enables cbbDay again through the follow handler before the day is selected.
        cbbNth->setCurrentIndex(0);
        SelectComboItem(cbbDay, QString::number(day));
    }
    return true;
}
