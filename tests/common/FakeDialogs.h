#pragma once

#include "GHelper/Dialogs.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <utility>

// Records every box and answers questions from a script (No when the script is empty).
// Installed for the lifetime of the object.
class FakeDialogs final : public IDialogs
{
public:
    FakeDialogs() { SetDialogs(this); }
    ~FakeDialogs() override { SetDialogs(nullptr); }
    FakeDialogs(const FakeDialogs &) = delete;
    FakeDialogs &operator=(const FakeDialogs &) = delete;

    void ShowMessage(const QString &text) override { Messages << text; }
    void ShowInfo(const QString &text) override { Infos << text; }
    void ShowError(const QString &text) override { Errors << text; }
    bool AskYesNo(const QString &text) override
    {
        Questions << text;
        if (Answers.empty())
            return false;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    }

    // Three-way questions are recorded in Questions too and answered from ThreeWayAnswers
    // (取消 when it is empty).
    TAnswer AskYesNoCancel(const QString &text) override
    {
        Questions << text;
        // What happens while the box is open (the bells go on).
        if (WhileAsking)
            std::exchange(WhileAsking, {})();
        if (ThreeWayAnswers.empty())
            return TAnswer::Cancel;
        const TAnswer answer = ThreeWayAnswers.front();
        ThreeWayAnswers.pop_front();
        return answer;
    }

    // File dialogs take their answers from Files in order (cancel when it is empty).
    QString ChooseOpenFile(const QString &title, const QString &filter) override
    {
        FileRequests << title + QLatin1Char('|') + filter;
        return nextFile();
    }
    QString ChooseSaveFile(const QString &title, const QString &filter,
                           const QString &suggestedName) override
    {
        FileRequests << title + QLatin1Char('|') + filter + QLatin1Char('|') + suggestedName;
        return nextFile();
    }

    void Clear()
    {
        Messages.clear();
        Infos.clear();
        Errors.clear();
        Questions.clear();
        Answers.clear();
        ThreeWayAnswers.clear();
        Files.clear();
        FileRequests.clear();
    }

    // Runs once, the next time a three-way question is open.
    std::function<void()> WhileAsking;
    QStringList Messages, Infos, Errors, Questions;
    std::deque<bool> Answers;
    std::deque<TAnswer> ThreeWayAnswers;
    std::deque<QString> Files;
    QStringList FileRequests;

private:
    QString nextFile()
    {
        if (Files.empty())
            return {};
        QString path = Files.front();
        Files.pop_front();
        return path;
    }
};
