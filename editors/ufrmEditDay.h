#pragma once

#include "editors/ufrmEditMaster.h"

// Daily plans: a name only; the play date is always "每天".
class TfrmEditDay : public TfrmEditMaster
{
    Q_OBJECT

public:
    explicit TfrmEditDay(TVirtualTreeAdapter *list, QWidget *parent = nullptr);

    QString Kind() const override;
    bool LoadRow(const TGridData &row, QString *error = nullptr) override;

protected:
    void FillKindFields(TPlanDraft &draft) const override;
};
