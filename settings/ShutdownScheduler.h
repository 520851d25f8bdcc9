#pragma once

#include "platform/PowerCommand.h"
#include "settings/SettingsSchema.h"

#include <QDate>
#include <QString>

#include <array>

// The daily shutdown and restart times of Config.ini. The main window loads the slots at start
// and after every save of the settings dialog, and calls Check once a second: an armed slot
// (switched on, with a time that reads; SettingsSchema) whose time is the clock's second starts
// the command (with its one-minute countdown) and asks whether to let it go on; No aborts it.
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

    // Armed, and the time as "HH:mm:ss" (the stored text when it does not read).
    bool Shutdown(int slot) const { return FShutdown.at(slot).Armed(); }
    QString ShutTime(int slot) const { return FShutdown.at(slot).TimeText(); }
    bool Restart(int slot) const { return FRestart.at(slot).Armed(); }
    QString RestTime(int slot) const { return FRestart.at(slot).TimeText(); }

private:
    // Which second of which day a kind last fired in, so that a second tick within the same
    // second (timer jitter, or a tick while the question is open) does not fire it again.
    struct TFired
    {
        QDate Day;
        QString Time;
    };

    using TSlots = std::array<SettingsSchema::TPowerSlot, 3>;
    void CheckKind(const TSlots &powerSlots, const QDate &today, const QString &now, TFired &fired,
                   TPowerCommand::TPowerAction action, const QString &question);

    TPowerCommand &FPower;
    TSlots FShutdown;
    TSlots FRestart;
    TFired FShutdownFired;
    TFired FRestartFired;
};
