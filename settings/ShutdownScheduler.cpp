#include "settings/ShutdownScheduler.h"

#include "GHelper/Dialogs.h"
#include "GHelper/StoredValues.h"
#include "platform/Clock.h"
#include "settings/IniHelper.h"

const QString TShutdownScheduler::ShutdownQuestion = QStringLiteral(
    "您设置了【定时关机】功能\r\r电脑将在【一分钟内关闭】\r\r如须取消这次关机操作，请选择【否】 ");
const QString TShutdownScheduler::RestartQuestion = QStringLiteral(
    "您设置了【定时重启】功能\r\r电脑将在【一分钟内重启】\r\r如须取消这次重启操作，请选择【否】 ");

TShutdownScheduler::TShutdownScheduler(TPowerCommand &power)
    : FPower(power)
{}

void TShutdownScheduler::LoadShutdownSettings()
{
    const SettingsSchema::TSettings settings = SettingsSchema::Read(IniHelper::ConfigFile);
    FShutdown = settings.Shutdown;
    FRestart = settings.Restart;
}

void TShutdownScheduler::Check()
{
    const QDateTime clock = Clock::CurrentDateTime();
    const QDate today = clock.date();
    const QString now = StoredValues::TimeText(clock.time());
    CheckKind(FShutdown, today, now, FShutdownFired, TPowerCommand::TPowerAction::Shutdown,
              ShutdownQuestion);
    CheckKind(FRestart, today, now, FRestartFired, TPowerCommand::TPowerAction::Restart,
              RestartQuestion);
}

void TShutdownScheduler::CheckKind(const TSlots &powerSlots, const QDate &today, const QString &now,
                                   TFired &fired, TPowerCommand::TPowerAction action,
                                   const QString &question)
{
    bool due = false;
    for (const SettingsSchema::TPowerSlot &slot : powerSlots)
        due = due || (slot.Armed() && slot.TimeText() == now);
    if (!due || (fired.Day == today && fired.Time == now))
        return;
    fired = {today, now};
    // The countdown runs while the question waits, so not answering lets it go on.
    FPower.Run(action);
    if (!AskYesNo(question))
        FPower.Run(TPowerCommand::TPowerAction::Abort);
}
