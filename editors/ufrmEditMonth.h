#pragma once

#include "editors/ufrmEditMaster.h"

// Monthly plans: the day of the month, 1 to 31, or the first to fourth or last given weekday.
class TfrmEditMonth : public TfrmEditMaster
{
    Q_OBJECT

public:
    explicit TfrmEditMonth(TVirtualTreeAdapter *list, QWidget *parent = nullptr);

    QString Kind() const override;
    bool LoadRow(const TGridData &row, QString *error = nullptr) override;

    QComboBox *cbbDay;
    // "（按日期）" plays on cbbDay's day; "第一个" ... "最后一个" on that cbbWeekday of the month.
    QComboBox *cbbNth;
    QComboBox *cbbWeekday;

public slots:
    void cbbDayChange();

protected:
    void FillKindFields(TPlanDraft &draft) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Typing in the day list: digits and backspace only.
    bool cbbDayKeyPress(QKeyEvent *event);
};
