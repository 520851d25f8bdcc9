/*
 * Starts the daily shutdown and restart slots on the second they name and reports every refusal.
 * Check formats the clock's second as "HH:mm:ss" and compares it as text with each armed slot.
 * CheckKind fires a kind at most once per day and second, starts the command and then asks the
 * question. Run notes each request in FAsked before handing it to the power command, and OnAnswer
 * matches each later answer to the first noted request of its action, ignores acceptances and
 * turns refusals into Refused with a run-log row.
 */
#include "settings/ShutdownScheduler.h"

#include "GHelper/Dialogs.h"
#include "GHelper/StoredValues.h"
#include "platform/Clock.h"
#include "settings/IniHelper.h"

#include <algorithm>

using TPowerAction = TPowerCommand::TPowerAction;

const QString TShutdownScheduler::ShutdownQuestion = QStringLiteral(
    "您设置了【定时关机】功能\r\r电脑将在【一分钟内关闭】\r\r如须取消这次关机操作，请选择【否】 ");
const QString TShutdownScheduler::RestartQuestion = QStringLiteral(
    "您设置了【定时重启】功能\r\r电脑将在【一分钟内重启】\r\r如须取消这次重启操作，请选择【否】 ");
const QString TShutdownScheduler::ShutdownLogName = QStringLiteral("定时关机");
const QString TShutdownScheduler::RestartLogName = QStringLiteral("定时重启");

TShutdownScheduler::TShutdownScheduler(TPowerCommand &power, QObject *parent)
    : QObject(parent)
    , FPower(power)
{
    // Answers come later through this signal, not as return values of FPower.Run.
    connect(&FPower, &TPowerCommand::Answered, this, &TShutdownScheduler::OnAnswer);
}

void TShutdownScheduler::LoadShutdownSettings()
{
    // Read also returns Autorun and InhibitSleep; only the slots are kept here.
    const SettingsSchema::TSettings settings = SettingsSchema::Read(IniHelper::ConfigFile);
    FShutdown = settings.Shutdown;
    FRestart = settings.Restart;
}

void TShutdownScheduler::Check()
{
    const QDateTime clock = Clock::CurrentDateTime();
    const QDate today = clock.date();
    const QString now = StoredValues::TimeText(clock.time());
    CheckKind(FShutdown, today, now, FShutdownFired, TPowerAction::Shutdown, ShutdownQuestion);
    CheckKind(FRestart, today, now, FRestartFired, TPowerAction::Restart, RestartQuestion);
}

void TShutdownScheduler::CheckKind(const TSlots &powerSlots, const QDate &today, const QString &now,
                                   TFired &fired, TPowerAction action, const QString &question)
{
    bool due = false;
    for (const SettingsSchema::TPowerSlot &slot : powerSlots)
        due = due || (slot.Armed() && slot.TimeText() == now);
    // The same second again is skipped; the same time on the next day fires again, because Day
    // differs.
    if (!due || (fired.Day == today && fired.Time == now))
        return;
    // Set before the command and the question, so a tick while the question is open sees this
    // second as already fired.
    fired = {today, now};
    // The countdown runs while the question waits, so not answering lets it go on.
    Run(action, action, today, now);
    // Answering No sends an abort that remembers which kind it cancels, for the failure message.
    if (!AskYesNo(question))
        Run(TPowerAction::Abort, action, today, now);
}

void TShutdownScheduler::Run(TPowerAction action, TPowerAction kind, const QDate &day,
                             const QString &time)
{
    // Noted first: a command may answer as soon as control returns to the event loop.
    FAsked.push_back({action, kind, day, time});
    FPower.Run(action);
}

void TShutdownScheduler::OnAnswer(TPowerAction action, bool accepted, const QString &reason)
{
    // Each request is answered once; the first one asked of that action is the one answered
    // (a cancel may be answered before the shutdown it follows).
    const auto asked = std::find_if(FAsked.begin(), FAsked.end(),
                                    [action](const TAsked &a) { return a.Action == action; });
    // With no noted request, an abort is taken as cancelling a shutdown, and the day and second
    // are the present ones.
    TAsked request{action, action == TPowerAction::Abort ? TPowerAction::Shutdown : action,
                   Clock::Today(), StoredValues::TimeText(Clock::CurrentDateTime().time())};
    if (asked != FAsked.end()) {
        // The first matching request is used and removed, so each request is answered once.
        request = *asked;
        FAsked.erase(asked);
    }
    if (accepted)
        return;

    // Kind, not action, decides the log name: a refused cancel of a restart is logged under
    // RestartLogName.
    const bool shutdown = request.Kind == TPowerAction::Shutdown;
    QString message;
    PlanStatus status;
    switch (action) {
    case TPowerAction::Shutdown:
        message = tr("定时关机未能执行：%1");
        status = PlanStatus::ShutdownFailed;
        break;
    case TPowerAction::Restart:
        message = tr("定时重启未能执行：%1");
        status = PlanStatus::RestartFailed;
        break;
    case TPowerAction::Abort:
    default:
        message = shutdown ? tr("未能取消定时关机，电脑可能仍会关闭：%1")
                           : tr("未能取消定时重启，电脑可能仍会重启：%1");
        status = PlanStatus::AbortFailed;
        break;
    }
    PlanFields row;
    row.PlanName = shutdown ? ShutdownLogName : RestartLogName;
    row.PlayDate = request.Day.toString(PlanText::DateFormat);
    row.BeginTime = request.Time;
    row.MusicUrl = reason;
    emit Refused(message.arg(reason), row, status);
}
