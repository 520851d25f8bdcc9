/*
 * Declares the weekly-plan editor: seven public day boxes, plus the master editor's hooks
 * overridden to fill a draft from them, load them from a row, and clear them.
 */
#pragma once

#include "editors/ufrmEditMaster.h"

#include <array>

// Weekly plans: the days of the week, Monday first.
class TfrmEditWeek : public TfrmEditMaster
{
    Q_OBJECT

public:
    explicit TfrmEditWeek(TVirtualTreeAdapter *list, QWidget *parent = nullptr);

    QString Kind() const override;
    bool LoadRow(const TGridData &row, QString *error = nullptr) override;

    QCheckBox *chk1, *chk2, *chk3, *chk4, *chk5, *chk6, *chk7;

protected:
    void FillKindFields(TPlanDraft &draft) const override;
    void ClearAfterAdd() override;
    void AfterChange() override;

private:
    // Gives the boxes in chk1 to chk7 order, so index i matches bit i and day number i + 1.
    std::array<QCheckBox *, 7> Days() const { return {chk1, chk2, chk3, chk4, chk5, chk6, chk7}; }
};
