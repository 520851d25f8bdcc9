#include "editors/ufrmEditWeek.h"

#include "GHelper/Sqlite/PlanRecords.h"

#include <QCheckBox>
#include <QGroupBox>

namespace {
// The play-date character of each day box, Monday first.
const QString kDayChars = QStringLiteral("一二三四五六日");
const QChar kSeparator(u'、');
} // namespace

TfrmEditWeek::TfrmEditWeek(TVirtualTreeAdapter *list, QWidget *parent)
    : TfrmEditMaster(list, parent)
{
    setObjectName(QStringLiteral("frmEditWeek"));
    setWindowTitle(QStringLiteral("编辑：每周定期播放"));
    CreateNameControls(429, QStringLiteral("播放日期:"));
    QCheckBox **boxes[] = {&chk1, &chk2, &chk3, &chk4, &chk5, &chk6, &chk7};
    for (int i = 0; i < 7; ++i) {
        auto *box = new QCheckBox(QStringLiteral("周") + kDayChars[i], gbTime);
        box->setObjectName(QStringLiteral("chk%1").arg(i + 1));
        box->setGeometry(90 + 63 * i, 58, 58, 22);
        *boxes[i] = box;
    }
    PrepareChildren();
}

QString TfrmEditWeek::Kind() const
{
    return PlanKindText(PlanKind::Weekly);
}

bool TfrmEditWeek::CheckKindFields()
{
    if (!CheckPlanName())
        return false;
    QString days;
    const auto boxes = Days();
    for (int i = 0; i < 7; ++i)
        if (boxes[i]->isChecked())
            days += QString(kDayChars[i]) + kSeparator;
    days.chop(1);
    if (days.trimmed().isEmpty()) {
        SetMessage(QStringLiteral("提示: 请至少选择一天！"));
        return false;
    }
    FPlayDate = QStringLiteral("周") + days;
    return true;
}

void TfrmEditWeek::ClearAfterAdd()
{
    TfrmEditMaster::ClearAfterAdd();
    const auto boxes = gbTime->findChildren<QCheckBox *>();
    for (QCheckBox *box : boxes)
        box->setChecked(false);
}

void TfrmEditWeek::AfterChange()
{
    ClearAfterAdd();
}

bool TfrmEditWeek::LoadRow(const TGridData &row, QString *error)
{
    if (!LoadCommonRow(row, true, error))
        return false;
    LoadNameCells(row);
    const auto boxes = Days();
    for (int i = 0; i < 7; ++i)
        boxes[i]->setChecked(FPlayDate.contains(kDayChars[i]));
    return true;
}
