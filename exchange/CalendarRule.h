#pragma once

#include "GHelper/Sqlite/ProfileStore.h"

#include <QDate>
#include <QString>

#include <optional>

struct TGridData;

// A calendar row's rule (作息日历, ProfileStore::TDayRule) as one spreadsheet cell, 规则, written
// so that it reads back exactly and a school can type it:
//   (empty)                                    every day of the range
//   每 2 周的第 1 周（自 2026-09-07 所在周起）     week 1 of each cycle of 2 weeks, the weeks
//                                              (Monday to Sunday) counted from that day's
//   调休上班（按周一）                            make-up working days, run as a Monday
// It is read leniently: blanks anywhere, half-width brackets, numbers in Chinese ("每两周的
// 第一周"), "星期一", dates with slashes; a cycle without its "（自 … 所在周起）" is counted
// from the week of the row's first day.
namespace CalendarRule {

QString Text(const ProfileStore::TDayRule &rule);
// The rule in a calendar row's cells (ProfileDayCol).
ProfileStore::TDayRule OfRow(const TGridData &row);
// The rule a cell names; nullopt with the reason in *why ("规则“每 9 周的第 1 周”中……").
// begin: the row's first day, where a cycle without a start is counted from.
std::optional<ProfileStore::TDayRule> Read(const QString &cell, const QDate &begin, QString *why);

// A date as the editors write it, or as a spreadsheet writes it back ("2027/3/1").
std::optional<QDate> ReadDate(const QString &text);

} // namespace CalendarRule
