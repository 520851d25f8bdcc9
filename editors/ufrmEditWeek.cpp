/*
 * Builds the weekly-plan editor on the shared master editor by adding seven day boxes to the time
 * group. When a draft is filled, the ticked boxes become a weekday bit set, where bit i belongs to
 * box chk(i+1). That set is turned into the play-date text. Loading a row runs the other way: the
 * play date is parsed into a set and each box is ticked from it. After an add or a change, the
 * master's own clearing runs first and then every box in the group is unticked.
 */
#include "editors/ufrmEditWeek.h"

#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/StoredValues.h"
#include "grid/TGridData.h"

#include <QCheckBox>
#include <QGroupBox>

TfrmEditWeek::TfrmEditWeek(TVirtualTreeAdapter *list, QWidget *parent)
    : TfrmEditMaster(list, parent)
{
    setObjectName(QStringLiteral("frmEditWeek"));
    setWindowTitle(QStringLiteral("编辑：每周定期播放"));
    CreateNameControls(429, QStringLiteral("播放日期:"));
    // Pointers to the members let the loop store each new box in its named field chk1 to chk7.
    QCheckBox **boxes[] = {&chk1, &chk2, &chk3, &chk4, &chk5, &chk6, &chk7};
    for (int i = 0; i < 7; ++i) {
        auto *box = new QCheckBox(QStringLiteral("周") + StoredValues::WeekdayChar(i + 1), gbTime);
        box->setObjectName(QStringLiteral("chk%1").arg(i + 1));
        // Boxes sit 63 pixels apart from x = 90, so the seventh starts at 90 + 63 × 6 = 468 and
        // ends at 526.
        box->setGeometry(90 + 63 * i, 58, 58, 22);
        *boxes[i] = box;
    }
    PrepareChildren();
}

QString TfrmEditWeek::Kind() const
{
    return PlanKindText(PlanKind::Weekly);
}

void TfrmEditWeek::FillKindFields(TPlanDraft &draft) const
{
    // Monday and Wednesday ticked give 1 | 4 = 5.
    quint8 days = 0;
    const auto boxes = Days();
    for (int i = 0; i < 7; ++i)
        if (boxes[i]->isChecked())
            days |= quint8(1u << i);
    // No day ticked: no play date, which the rules refuse.
    draft.PlayDate = days ? StoredValues::WeekdaysText(days) : QString();
}

void TfrmEditWeek::ClearAfterAdd()
{
    TfrmEditMaster::ClearAfterAdd();
    // findChildren searches recursively, so this unticks every checkbox under gbTime, not only the
    // seven day boxes.
    const auto boxes = gbTime->findChildren<QCheckBox *>();
    for (QCheckBox *box : boxes)
        box->setChecked(false);
}

void TfrmEditWeek::AfterChange()
{
    // A change clears the editor the same way an add does.
    ClearAfterAdd();
}

bool TfrmEditWeek::LoadRow(const TGridData &row, QString *error)
{
    const QString &playDate = row.Cells[PlanCol::PlayDate];
    // The play date is checked before LoadCommonRow, so a row without a valid weekday set is
    // refused before any common field is loaded.
    const quint8 days = StoredValues::ParseWeekdays(playDate);
    if (days == 0) {
        if (error)
            *error = QStringLiteral("“%1”不是有效的每周播放日期").arg(playDate);
        return false;
    }
    if (!LoadCommonRow(row, true, error))
        return false;
    LoadNameCells(row);
    const auto boxes = Days();
    for (int i = 0; i < 7; ++i)
        boxes[i]->setChecked(StoredValues::HasWeekday(days, i + 1));
    return true;
}
