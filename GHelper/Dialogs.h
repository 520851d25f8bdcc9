#pragma once

#include "GHelper/Sqlite/DbResult.h"

#include <QString>

// The answer of a question with 是, 否 and 取消.
enum class TAnswer { Yes, No, Cancel };

// The one seam through which the program shows message boxes and asks questions.
// The window layer installs the real boxes; tests install a scripted fake.
class IDialogs
{
public:
    virtual ~IDialogs() = default;
    // A plain box: the text and one OK button, no icon, no title of its own.
    virtual void ShowMessage(const QString &text) = 0;
    // "完成", information icon, OK.
    virtual void ShowInfo(const QString &text) = 0;
    // "错误", error icon, OK.
    virtual void ShowError(const QString &text) = 0;
    // "确认", question icon, Yes (default) and No; true on Yes.
    virtual bool AskYesNo(const QString &text) = 0;
    // "确认", question icon, 是 (default), 否 and 取消. The fallback answers 取消.
    virtual TAnswer AskYesNoCancel(const QString &text);
    // The open-file and save-file dialogs: the chosen path, or an empty text when the operator
    // cancels (as the fallback always does). The save dialog suggests suggestedName and adds
    // its suffix to a name typed without one.
    virtual QString ChooseOpenFile(const QString &title, const QString &filter);
    virtual QString ChooseSaveFile(const QString &title, const QString &filter,
                                   const QString &suggestedName);
};

// nullptr restores the fallback, which writes to stderr and answers No.
void SetDialogs(IDialogs *dialogs);
IDialogs &Dialogs();

void ShowMessage(const QString &text);
void ShowInfo(const QString &text);
void ShowError(const QString &text);
bool AskYesNo(const QString &text);
TAnswer AskYesNoCancel(const QString &text);

// For operator commands: a failed change shows the database's message in a plain box.
// Returns whether the change went through.
bool ShownIfFailed(const DbResult &result);
// For operator commands: a failed read (a list's reload, a lookup) shows the database's message
// in an error box. Returns whether the read went through.
bool ShownIfLoadFailed(const DbResult &result);
