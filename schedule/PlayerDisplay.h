#pragma once

#include <QString>

// What the play controls show: the playing item's end time, the length and remaining time of
// what is on show, and which buttons work. The window maps it to its labels and buttons.
struct TPlayerDisplay
{
    QString RemainingPlan = QStringLiteral("00:00:00");
    QString AllTime = QStringLiteral("00:00:00");
    QString RemainingTime = QStringLiteral("00:00:00");
    bool PlayEnabled = false;
    bool PauseEnabled = false;
    bool StopEnabled = false;

    bool operator==(const TPlayerDisplay &) const = default;
};
