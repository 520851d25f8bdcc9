#pragma once

#include "platform/PowerCommand.h"

#include <QDate>
#include <QString>

#include <array>

// The daily shutdown and restart times of Config.ini. The main window loads the slots at start
// and after every save of the settings dialog, and calls Check once a second: a switched-on
// slot whose time text equals the clock's "HH:mm:ss" starts the command (with its one-minute
// countdown) and asks whether to let it go on; No aborts it.
class TShutdownScheduler
{
public:
    // The power command must outlive the scheduler.
    explicit TShutdownScheduler(TPowerCommand &power);

    static const QString ShutdownQuestion;
    static const QString RestartQuestion;

    // Reads Shutdown1..3, ShutTime1..3, Restart1..3 and RestTime1..3 of section Main.
    void LoadShutdownSettings();
    // The work of one tick of tmrShutdown.
    void Check();

    bool Shutdown(int slot) const { return FShutdown.at(slot); }
    QString ShutTime(int slot) const { return FShutTime.at(slot); }
    bool Restart(int slot) const { return FRestart.at(slot); }
    QString RestTime(int slot) const { return FRestTime.at(slot); }

private:
    // Which second of which day a kind last fired in, so that a second tick within the same
    // second (timer jitter, or a tick while the question is open) does not fire it again.
    struct TFired
    {
        QDate Day;
        QString Time;
    };

    void CheckKind(const std::array<bool, 3> &on, const std::array<QString, 3> &times,
                   const QDate &today, const QString &now, TFired &fired,
                   TPowerCommand::TPowerAction action, const QString &question);

    TPowerCommand &FPower;
    std::array<bool, 3> FShutdown{};
    std::array<QString, 3> FShutTime;
    std::array<bool, 3> FRestart{};
    std::array<QString, 3> FRestTime;
    TFired FShutdownFired;
    TFired FRestartFired;
};
