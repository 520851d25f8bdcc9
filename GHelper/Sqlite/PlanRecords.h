#pragma once

#include <QString>

// The stored vocabularies. Kinds and statuses are kept and compared as these exact texts.
enum class PlanKind { Once, Daily, Weekly, Monthly };

enum class PlanStatus {
    Enabled,
    Disabled,
    Waiting,
    Playing,
    Completed,
    StoppedByUser,
    PlayFailed, // a queue item whose music could not be played
    // A bell that could not sound: the program not running, the PC asleep; a once-only plan
    // left queued when the program ended, past its time at the next start.
    NotPlayed,
    // An item that started and was cut off before it ended (the program killed or its power
    // lost): found at the next start.
    Interrupted,
    // Run-log rows of the timed shutdown and restart (PlanName "定时关机" or "定时重启") that
    // the system refused or could not be asked: the shutdown or restart, or its cancel.
    ShutdownFailed,
    RestartFailed,
    AbortFailed,
};

QString PlanKindText(PlanKind kind);
QString PlanStatusText(PlanStatus status);
// False when the text is none of the four kind texts.
bool PlanKindFromText(const QString &text, PlanKind *kind);

// The fixed texts that the stored values use besides kinds and statuses.
namespace PlanText {
inline const QString NoLimit = QStringLiteral("不限制");
inline const QString EveryDay = QStringLiteral("每天");
inline const QString DateFormat = QStringLiteral("yyyy-MM-dd");
inline const QString TimeFormat = QStringLiteral("HH:mm:ss");
inline const QString StampFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
} // namespace PlanText

// A plan rung by hand (立即播放) plays as a queue item of its own, named "<plan name>（手动）". Its
// ID ("手动:<plan ID>") names no plan: neither the scan's memory of what it queued nor the
// queue's duplicate check takes it for the plan's own bell, and no plan status is written for it.
namespace HandRung {
QString ItemId(const QString &planId);
bool IsItemId(const QString &id);
QString ItemName(const QString &planName);
} // namespace HandRung

// Cell indices of a PlanRow (four plan lists and the play queue).
namespace PlanCol {
enum : int {
    No = 0,
    ID = 1,
    PlanType = 2,
    Status = 3,
    PlanName = 4,
    PlayDate = 5,
    BeginTime = 6,
    EndTime = 7,
    MusicUrl = 8,
    LimitBeginDate = 9,
    LimitEndDate = 10,
    Count = 11, // the columns of tb_Plan, and of the lists' declared columns
    // Cells beyond the declared columns, not stored in tb_Plan: LoadPlanList fills them from
    // the profile tables for the daily, weekly and monthly lists (empty for once-only plans,
    // and in the queue). An empty ProfileID is the regular profile. The plan lists always hold
    // the plans of every profile: the scan needs them all, whichever profile a window shows.
    ProfileID = 11,
    ProfileName = 12,
};
}

// Cell indices of a HolidayRow.
namespace HolidayCol {
enum : int { No = 0, ID = 1, Status = 2, HolidayName = 3, BeginDate = 4, EndDate = 5, Count = 6 };
}

// Cell indices of a ProfileDayRow (作息日历), laid out like a HolidayRow up to its name.
namespace ProfileDayCol {
enum : int {
    No = 0,
    ID = 1,
    Status = 2,
    DayName = 3,
    ProfileName = 4, // empty when the profile does not exist: the row then assigns nothing
    BeginDate = 5,
    EndDate = 6,
    ProfileID = 7, // a hidden column
    // How the row repeats or what it marks, as shown ("每 2 周的第 2 周", "调休上班（按周一）");
    // empty for a row that covers every day of its range.
    Rule = 8,
    // The rule itself (hidden): a cycle of EveryWeeks weeks (2..8; "1" or empty: none) of which
    // the row covers week CycleWeek, counted from the week (Monday to Sunday) of CycleStart;
    // AsWeekday 1..7 (Monday..Sunday) makes the row's days make-up working days (调休上班) run
    // as that weekday ("0" or empty: none). Such a row assigns no profile of its own.
    EveryWeeks = 9,
    CycleWeek = 10,
    CycleStart = 11,
    AsWeekday = 12,
    Count = 13
};
}

// Cell indices of a LogRow: the plan fields sit one cell further right than in a PlanRow.
namespace LogCol {
enum : int {
    No = 0,
    ID = 1,
    CreateTime = 2,
    PlanType = 3,
    Status = 4,
    PlanName = 5,
    PlayDate = 6,
    BeginTime = 7,
    EndTime = 8,
    MusicUrl = 9,
    LimitBeginDate = 10,
    LimitEndDate = 11,
    Count = 12
};
}

// Cells 1 to 10 of one PlanRow: a plan as the scan queues it, the player's item at hand, and
// what the log insert takes its values from.
struct PlanFields
{
    QString ID;
    QString PlanType;
    QString Status;
    QString PlanName;
    QString PlayDate;
    QString BeginTime;
    QString EndTime;
    QString MusicUrl;
    QString LimitBeginDate;
    QString LimitEndDate;

    // Field by PlanCol index 1..10; an empty text for any other index.
    QString Cell(int col) const;
    void SetCell(int col, const QString &value);
    bool operator==(const PlanFields &) const = default;
};
