/*
 * Builds the once-only plan editor: a single play date in deDate, with the shared date-range
 * controls switched off for good. LoadRow reads the play date before calling LoadCommonRow without
 * the range, so a row with a bad date leaves the form untouched. FillKindFields writes deDate back
 * as the stored date text.
 */
#include "editors/ufrmEditOnce.h"

#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/StoredValues.h"
#include "editors/EditorWidgets.h"
#include "grid/TGridData.h"
#include "platform/Clock.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>

TfrmEditOnce::TfrmEditOnce(TVirtualTreeAdapter *list, QWidget *parent)
    : TfrmEditMaster(list, parent)
{
    setObjectName(QStringLiteral("frmEditOnce"));
    setWindowTitle(QStringLiteral("编辑：一次性定时播放"));
    CreateNameControls(404, QStringLiteral("播放日期:"));
    deDate = EditorWidgets::NewDateField(gbTime, 90, 57, 120, 24);
    deDate->setObjectName(QStringLiteral("deDate"));
    deDate->setAccessibleName(QStringLiteral("播放日期"));

    // A once-only plan plays on its one date: no range, ever.
    chkLimitDate->setChecked(false);
    chkLimitDate->setEnabled(false);
    deLimitBeginDate->setEnabled(false);
    deLimitEndDate->setEnabled(false);
    lblLimitMeaning->setEnabled(false);
    // A fresh editor proposes today's date as given by Clock.
    deDate->setDate(Clock::Today());
    PrepareChildren();
}

QString TfrmEditOnce::Kind() const
{
    return PlanKindText(PlanKind::Once);
}

void TfrmEditOnce::FillKindFields(TPlanDraft &draft) const
{
    draft.PlayDate = EditorWidgets::DateText(deDate);
}

bool TfrmEditOnce::LoadRow(const TGridData &row, QString *error)
{
    // The date is parsed first so that a failing row changes no control.
    const auto playDate = StoredValues::ParseDate(row.Cells[PlanCol::PlayDate]);
    if (!playDate) {
        if (error)
            *error = QStringLiteral("“%1”不是有效的日期").arg(row.Cells[PlanCol::PlayDate]);
        return false;
    }
    // Passing false leaves the row's range unread, in line with the disabled range controls.
    if (!LoadCommonRow(row, false, error))
        return false;
    LoadNameCells(row);
    deDate->setDate(*playDate);
    return true;
}
