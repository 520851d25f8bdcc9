/*
 * Implements the IDialogs interface with real, application-modal message boxes and file choosers.
 * TQuelmApplication::Run installs one static instance through SetDialogs before the main window is
 * created.
 */
#pragma once

#include "GHelper/Dialogs.h"

// The real, application-modal message boxes.
class TMessageBoxDialogs final : public IDialogs
{
public:
    void ShowMessage(const QString &text) override;
    void ShowInfo(const QString &text) override;
    void ShowError(const QString &text) override;
    bool AskYesNo(const QString &text) override;
    TAnswer AskYesNoCancel(const QString &text) override;
    QString ChooseOpenFile(const QString &title, const QString &filter) override;
    QString ChooseSaveFile(const QString &title, const QString &filter,
                           const QString &suggestedName) override;
};
