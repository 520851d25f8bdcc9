#include "settings/ShutdownScheduler.h"

#include "GHelper/Dialogs.h"
#include "platform/Clock.h"
#include "settings/IniHelper.h"

using namespace IniHelper;

const QString TShutdownScheduler::ShutdownQuestion = QStringLiteral(
    "您设置了【定时关机】功能\r\r电脑将在【一分钟内关闭】\r\r如须取消这次关机操作，请选择【否】 ");
const QString TShutdownScheduler::RestartQuestion = QStringLiteral(
    "您设置了【定时重启】功能\r\r电脑将在【一分钟内重启】\r\r如须取消这次重启操作，请选择【否】 ");

TShutdownScheduler::TShutdownScheduler(TPowerCommand &power)
    : FPower(power)
{}

void TShutdownScheduler::LoadShutdownSettings()
{
    const QString midnight = QStringLiteral("00:00:00");
    for (int i = 0; i < 3; ++i)
        FShutdown[i] =
            IniReadBool(MainSection, QStringLiteral("Shutdown%1").arg(i + 1), false, ConfigFile);
    for (int i = 0; i < 3; ++i)
        FShutTime[i] = IniReadString(MainSection, QStringLiteral("ShutTime%1").arg(i + 1), midnight,
                                     ConfigFile);
    for (int i = 0; i < 3; ++i)
        FRestart[i] =
            IniReadBool(MainSection, QStringLiteral("Restart%1").arg(i + 1), false, ConfigFile);
    for (int i = 0; i < 3; ++i)
        FRestTime[i] = IniReadString(MainSection, QStringLiteral("RestTime%1").arg(i + 1), midnight,
                                     ConfigFile);
}

void TShutdownScheduler::Check()
{
    const QDateTime clock = Clock::CurrentDateTime();
    const QDate today = clock.date();
    // Text against text: a time stored as "8:00:00" never equals "08:00:00".
    const QString now = clock.time().toString(QStringLiteral("HH:mm:ss"));
    CheckKind(FShutdown, FShutTime, today, now, FShutdownFired,
              TPowerCommand::TPowerAction::Shutdown, ShutdownQuestion);
    CheckKind(FRestart, FRestTime, today, now, FRestartFired, TPowerCommand::TPowerAction::Restart,
              RestartQuestion);
}

void TShutdownScheduler::CheckKind(const std::array<bool, 3> &on,
                                   const std::array<QString, 3> &times, const QDate &today,
                                   const QString &now, TFired &fired,
                                   TPowerCommand::TPowerAction action, const QString &question)
{
    bool due = false;
    for (int i = 0; i < 3; ++i)
        due = due || (on[i] && times[i] == now);
    if (!due || (fired.Day == today && fired.Time == now))
        return;
    fired = {today, now};
    // The countdown runs while the question waits, so not answering lets it go on.
    FPower.Run(action);
    if (!AskYesNo(question))
        FPower.Run(TPowerCommand::TPowerAction::Abort);
}
