#pragma once

#include "editors/ufrmEditMaster.h"

// Once-only plans: a play date; the date range is always off.
class TfrmEditOnce : public TfrmEditMaster
{
    Q_OBJECT

public:
    explicit TfrmEditOnce(TVirtualTreeAdapter *list, QWidget *parent = nullptr);

    QString Kind() const override;
    bool LoadRow(const TGridData &row, QString *error = nullptr) override;

    QDateEdit *deDate;

protected:
    void FillKindFields(TPlanDraft &draft) const override;
};
