#pragma once

#include <QString>

// Writes a plan.dll with the three tables and `plans` plans spread evenly over the four kinds
// (every fourth of a kind disabled, one in eight with a limit range, begin times spread over
// the day, once-only plans dated 2099 so none falls due), plus `holidays` holidays of a week
// each from 2031 on, every second one disabled. With oneKind set, every plan is of that kind.
// Aborts on any database error.
void WritePlanDatabase(const QString &path, int plans, const QString &oneKind = QString(),
                       int holidays = 5);
