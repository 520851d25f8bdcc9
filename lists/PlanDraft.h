#pragma once

#include "GHelper/Sqlite/PlanRecords.h"

#include <QString>

// One plan as it is handed in to be stored: filled by an editor from its controls, by an import
// from a row, by a calendar from an event. The texts are as given; PlanRules::Check reads them
// and gives them back in the forms plan.dll holds (dates "yyyy-MM-dd", "每天", "周一、三",
// "每月 8 号", times "HH:mm:ss", limits "不限制" or dates).
struct TPlanDraft
{
    PlanKind Kind = PlanKind::Daily;
    bool New = true; // false: a change of the stored plan Id
    QString Id;
    QString Status; // "已启用" or "已禁用"; empty: a new plan is enabled, a change keeps its own
    QString Name;
    QString PlayDate;
    QString BeginTime;
    QString EndTime;
    QString MusicUrl;
    QString LimitBegin; // both "不限制" (or both empty): no range
    QString LimitEnd;
    // The day profile (its ID) a new daily, weekly or monthly plan goes into; empty: none chosen
    // (no day profiles in use), the plan goes into the regular one and its name is unique in
    // the whole kind. An import holds the profile's name here until it finds the ID.
    QString Profile;
};
