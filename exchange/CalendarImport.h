#pragma once

#include "GHelper/Sqlite/DbResult.h"
#include "GHelper/Sqlite/ProfileStore.h"
#include "exchange/CsvSheet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

// Rows of the day-profile calendar (作息日历) from a CSV file: the file "导出 CSV" of the
// calendar writes (CsvExport::Columns::Calendar), the same file after a spreadsheet has saved
// it, or one a school typed. The rules are those of the plans' import (CsvImport): UTF-8 or
// GB18030, captions in any order, every row checked and all of them stored or none.
//
// Columns: 作息方案, 开始日期 and 结束日期 must be there; 名称 (may be empty), 状态 (empty:
// 已启用) and 规则 (CalendarRule: empty, "每 2 周的第 1 周（自 2026-09-07 所在周起）" or
// "调休上班（按周一）") may be; 序号 and ID are ignored, as are columns of other captions.
// 作息方案 names an existing profile (the regular one also by its first name, "常规作息"); a
// make-up row (调休上班) runs on the profile of the weekday it runs as and does not read it.
namespace CalendarImport {

using CsvSheet::ReadStatus;
using CsvSheet::Refusal;

// The columns and the forms of 规则, in the operator's words: the help of the calendar's
// "导入 CSV" and "导出 CSV".
QString FormatHelp();

// One calendar row as it is to be stored: dates "yyyy-MM-dd", the rule as CalendarRule read
// it. Profile is the name the file gives (empty for a make-up row).
struct Entry
{
    int Row = 0; // in the file, as a spreadsheet numbers it
    bool Enabled = true;
    QString Name;
    QString Profile;
    QString BeginDate;
    QString EndDate;
    ProfileStore::TDayRule Rule;
};

struct ReadResult : CsvSheet::ReadOutcome
{
    QList<Entry> Entries; // every row that passed its checks, in file order
};

// Checks every row: the lengths of the cells (TextLimits), the status, the dates (the first
// not after the last), the rule, and that a row other than a make-up one names a profile.
// Pure and thread-safe; a set `stop` ends it early with nothing read.
ReadResult ReadCalendar(const QByteArray &bytes, const std::atomic_bool *stop = nullptr);
ReadResult ReadCalendarFile(const QString &path, const std::atomic_bool *stop = nullptr);

// Skipped: the same row stored already, or an earlier row of the file; Refused: the read's
// refusals and the profiles not found, by row.
using CsvSheet::StoreResult;

// Adds the rows of the read that are not stored yet, in file order, all in one transaction,
// and only when no row is refused. Two rows are the same when they agree in profile, name,
// dates and rule (the status aside). Fails when the stored rows or profiles cannot be read.
DbValue<StoreResult> StoreCalendar(const ReadResult &read);

} // namespace CalendarImport
