/*
 * Daily-plan editor built on the master editor: it adds only the name field and a fixed play-date
 * caption, and stamps each draft's play date with the every-day value.
 */
#include "editors/ufrmEditDay.h"

#include "GHelper/Sqlite/PlanRecords.h"

TfrmEditDay::TfrmEditDay(TVirtualTreeAdapter *list, QWidget *parent)
    : TfrmEditMaster(list, parent)
{
    setObjectName(QStringLiteral("frmEditDay"));
    setWindowTitle(QStringLiteral("编辑：每天定期播放"));
    CreateNameControls(429, QStringLiteral("播放日期:  每天"));
    PrepareChildren();
}

QString TfrmEditDay::Kind() const
{
    return PlanKindText(PlanKind::Daily);
}

void TfrmEditDay::FillKindFields(TPlanDraft &draft) const
{
    draft.PlayDate = PlanText::EveryDay;
}

bool TfrmEditDay::LoadRow(const TGridData &row, QString *error)
{
    // The name cell is read only after the shared fields load, so a bad row leaves the name as it
    // was.
    if (!LoadCommonRow(row, true, error))
        return false;
    LoadNameCells(row);
    return true;
}
