/*
 * Holds the stored kind and status texts that the plan-record helpers produce, computed once as
 * inline variables so every test shares a single copy. Tests compare against these instead of
 * literal strings, so they follow whatever texts the helpers return.
 */
#pragma once

#include "GHelper/Sqlite/PlanRecords.h"

// The stored kind and status texts, short for tests.
inline const QString kOnce = PlanKindText(PlanKind::Once);
inline const QString kDaily = PlanKindText(PlanKind::Daily);
inline const QString kWeekly = PlanKindText(PlanKind::Weekly);
inline const QString kMonthly = PlanKindText(PlanKind::Monthly);
inline const QString kEnabled = PlanStatusText(PlanStatus::Enabled);
inline const QString kDisabled = PlanStatusText(PlanStatus::Disabled);
inline const QString kWaiting = PlanStatusText(PlanStatus::Waiting);
inline const QString kPlaying = PlanStatusText(PlanStatus::Playing);
inline const QString kCompleted = PlanStatusText(PlanStatus::Completed);
// The names are shortened: kStopped is StoppedByUser and kFailed is PlayFailed.
inline const QString kStopped = PlanStatusText(PlanStatus::StoppedByUser);
inline const QString kFailed = PlanStatusText(PlanStatus::PlayFailed);
