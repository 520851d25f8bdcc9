#pragma once

#include "GHelper/Sqlite/PlanRecords.h"
#include "platform/PowerCommand.h"
#include "settings/SettingsSchema.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <array>
#include <deque>

// The daily shutdown and restart times of Config.ini. The main window loads the slots at start
// and after every save of the settings dialog, and calls Check once a second: an armed slot
// (switched on, with a time that reads; SettingsSchema) whose time is the clock's second starts
// the command (with its one-minute countdown) and asks whether to let it go on; No aborts it.
// The system's answers come later: a refusal is reported (Refused), never left unsaid.
class TShutdownScheduler : public QObject
{
    Q_OBJECT

public:
    // The power command must outlive the scheduler.
    explicit TShutdownScheduler(TPowerCommand &power, QObject *parent = nullptr);

    static const QString ShutdownQuestion;
    static const QString RestartQuestion;
    // The run log's PlanName of a refused shutdown or restart, or of its refused cancel.
    static const QString ShutdownLogName;
    static const QString RestartLogName;

    // Reads Shutdown1..3, ShutTime1..3, Restart1..3 and RestTime1..3 of section Main.
    void LoadShutdownSettings();
    // The work of one tick of tmrShutdown.
    void Check();

    // Armed, and the time as "HH:mm:ss" (the stored text when it does not read).
    bool Shutdown(int slot) const { return FShutdown.at(slot).Armed(); }
    QString ShutTime(int slot) const { return FShutdown.at(slot).TimeText(); }
    bool Restart(int slot) const { return FRestart.at(slot).Armed(); }
    QString RestTime(int slot) const { return FRestart.at(slot).TimeText(); }

signals:
    // The system refused a shutdown, a restart or its cancel, or could not be asked: the line
    // for the status bar, and the run-log row to write (PlanName ShutdownLogName or
    // RestartLogName, PlayDate and BeginTime the slot's day and second, MusicUrl the reason)
    // with its status (ShutdownFailed, RestartFailed or AbortFailed).
    void Refused(const QString &message, const PlanFields &logRow, PlanStatus status);

private:
    // Which second of which day a kind last fired in, so that a second tick within the same
    // second (timer jitter, or a tick while the question is open) does not fire it again.
    struct TFired
    {
        QDate Day;
        QString Time;
    };
    // A request whose answer has not come yet: what it was for.
    struct TAsked
    {
        TPowerCommand::TPowerAction Action;
        TPowerCommand::TPowerAction Kind; // Shutdown or Restart (what an abort cancels)
        QDate Day;
        QString Time;
    };

    using TSlots = std::array<SettingsSchema::TPowerSlot, 3>;
    void CheckKind(const TSlots &powerSlots, const QDate &today, const QString &now, TFired &fired,
                   TPowerCommand::TPowerAction action, const QString &question);
    void Run(TPowerCommand::TPowerAction action, TPowerCommand::TPowerAction kind, const QDate &day,
             const QString &time);
    void OnAnswer(TPowerCommand::TPowerAction action, bool accepted, const QString &reason);

    TPowerCommand &FPower;
    TSlots FShutdown;
    TSlots FRestart;
    TFired FShutdownFired;
    TFired FRestartFired;
    std::deque<TAsked> FAsked;
};
