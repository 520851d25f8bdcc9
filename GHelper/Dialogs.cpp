/*
 * Routes every message box and question through one replaceable IDialogs pointer, current, which
 * starts at a stderr fallback. SetDialogs swaps that pointer, and the free functions forward to
 * whichever implementation is installed. ShownIfFailed and ShownIfLoadFailed turn a failed
 * DbResult into a plain box or an error box and pass its Ok on.
 */
#include "GHelper/Dialogs.h"

#include <cstdio>

namespace {

// Without a window layer (command-line tools, early start) nothing may block on a box.
class StderrDialogs final : public IDialogs
{
public:
    void ShowMessage(const QString &text) override { print("", text); }
    void ShowInfo(const QString &text) override { print("完成: ", text); }
    void ShowError(const QString &text) override { print("错误: ", text); }
    // No one can answer on stderr, so the question is declined with No.
    bool AskYesNo(const QString &text) override
    {
        print("确认: ", text);
        return false;
    }
    // The fallback answers 取消, the choice that neither accepts nor refuses.
    TAnswer AskYesNoCancel(const QString &text) override
    {
        print("确认: ", text);
        return TAnswer::Cancel;
    }

private:
    // title is printed as a prefix before the text, which is converted to UTF-8 for output.
    static void print(const char *title, const QString &text)
    {
        std::fprintf(stderr, "%s%s\n", title, text.toUtf8().constData());
    }
};

StderrDialogs fallback;
// current is never null because SetDialogs puts the fallback back for nullptr, so the forwarding
// functions dereference it without a check.
IDialogs *current = &fallback;

} // namespace

void SetDialogs(IDialogs *dialogs)
{
    current = dialogs ? dialogs : &fallback;
}

IDialogs &Dialogs()
{
    return *current;
}

void ShowMessage(const QString &text)
{
    current->ShowMessage(text);
}

void ShowInfo(const QString &text)
{
    current->ShowInfo(text);
}

void ShowError(const QString &text)
{
    current->ShowError(text);
}

bool AskYesNo(const QString &text)
{
    return current->AskYesNo(text);
}

TAnswer AskYesNoCancel(const QString &text)
{
    return current->AskYesNoCancel(text);
}

bool ShownIfFailed(const DbResult &result)
{
    if (!result)
        ShowMessage(result.Error);
    return result.Ok;
}

bool ShownIfLoadFailed(const DbResult &result)
{
    if (!result)
        ShowError(result.Error);
    return result.Ok;
}

TAnswer IDialogs::AskYesNoCancel(const QString &)
{
    return TAnswer::Cancel;
}

// Base versions for implementations without a file dialog: an empty path reads as a cancel.
QString IDialogs::ChooseOpenFile(const QString &, const QString &)
{
    return {};
}

QString IDialogs::ChooseSaveFile(const QString &, const QString &, const QString &)
{
    return {};
}
