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
        for (int day = 1; day <= 31; ++day)
            cbbDay->addItem(QString::number(day));
        cbbDay->setCurrentIndex(0);
    }
    connect(cbbDay, &QComboBox::currentIndexChanged, this, &TfrmEditMonth::cbbDayChange);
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
    if (watched == cbbDay && event->type() == QEvent::KeyPress
        && cbbDayKeyPress(static_cast<QKeyEvent *>(event)))
        return true;
    return TfrmEditMaster::eventFilter(watched, event);
}

void TfrmEditMonth::FillKindFields(TPlanDraft &draft) const
{
    draft.PlayDate = StoredValues::MonthDayText(cbbDay->currentText().toInt());
}

bool TfrmEditMonth::LoadRow(const TGridData &row, QString *error)
{
    const QString &playDate = row.Cells[PlanCol::PlayDate];
    const int day = StoredValues::ParseMonthDay(playDate);
    if (day == 0) {
        if (error)
            *error = QStringLiteral("“%1”不是有效的每月播放日期").arg(playDate);
        return false;
    }
    if (!LoadCommonRow(row, true, error))
        return false;
    LoadNameCells(row);
    SelectComboItem(cbbDay, QString::number(day));
    return true;
}
