#pragma once

#include "GHelper/Sqlite/DbResult.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "exchange/CsvSheet.h"
#include "lists/PlanDraft.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Plans from a CSV file of one plan list: the file "导出 CSV" writes, or the same file after a
// spreadsheet has saved it (GB18030, dates with slashes, times without a leading zero).
//
// Columns are found by their captions, in any order. 计划名称, 播放日期, 开始时间, 结束时间 and
// 播放内容 must be there; 计划状态 (empty: 已启用), 开始限制日期 and 结束限制日期 (both empty:
// 不限制), 计划类型 (must name the list's kind) and 作息方案 (the day profile of a daily, weekly
// or monthly plan, by name; empty or missing: the regular profile) may be; 序号 and ID are ignored,
// as are columns of other captions (they are named in the summary).
//
// Row numbers are those a spreadsheet shows: the header is row 1, the first plan row 2; a line
// break inside a quoted cell does not start a new row.
namespace CsvImport {

// The file's bounds, its rows and their refusals as every CSV import has them.
constexpr qint64 MaxFileBytes = CsvSheet::MaxFileBytes;
constexpr int MaxRowsPerFile = CsvSheet::MaxRowsPerFile;
constexpr int ListedRefusals = CsvSheet::ListedRefusals;
using CsvSheet::ReadStatus;
using CsvSheet::Refusal;

// One plan as the rules gave it back, in the forms the editors write: a date "yyyy-MM-dd",
// "每天", "周一、三", "每月 8 号"; times "HH:mm:ss"; limits "不限制" or dates; the status
// "已启用" or "已禁用". Profile is the day profile's name (作息方案) as the file gives it;
// empty: the regular one; always empty for a once-only plan.
struct Plan : TPlanDraft
{
    int Row = 0; // in the file, as a spreadsheet numbers it
};

// Two plans are the same plan when they are of one kind and agree in name, play date, begin
// and end time, music file, limit dates and day profile, compared in the forms above. The status is
// not part of it: a disabled copy of a stored plan is still that plan.
QString DuplicateKey(const Plan &plan);

struct ReadResult : CsvSheet::ReadOutcome
{
    QList<Plan> Plans; // every row that passed its checks, in file order
};

// Whether a music path names a regular file (symbolic links followed); tests may replace it.
using FileCheck = std::function<bool(const QString &path)>;
bool IsRegularFile(const QString &path);

// Checks every row of the file for a list of `kind`: the kind, the lengths of the cells, then
// the rules every plan keeps (PlanRules), the music file there as a regular file. Pure and
// thread-safe (the checks of one music path are made once): the import runs it off the window's
// thread. A set `stop` ends it early with nothing read.
ReadResult ReadPlans(const QByteArray &bytes, PlanKind kind,
                     const FileCheck &isFile = IsRegularFile,
                     const std::atomic_bool *stop = nullptr);
ReadResult ReadPlansFile(const QString &path, PlanKind kind,
                         const std::atomic_bool *stop = nullptr);

// Skipped: the same plan stored already, or an earlier row of the file; Refused: the read's
// refusals and the names taken, by row.
using CsvSheet::StoreResult;

// The profile IDs by name (作息方案 in a file). The regular profile goes by its current name;
// its first name "常规作息" (what an older file or one written before a rename holds) also
// names it, unless another profile is called so now.
DbValue<QHash<QString, QString>> ProfileIds();

// Adds the plans of the read that are not stored yet, each in its day profile, all in one
// transaction (plans and their membership), and only when no row is refused: all of them or
// none. A row naming a profile that does not exist is refused. The regular profile goes by its
// current name, and by "常规作息" too unless another profile is called so. A plan whose name
// the profile (or an earlier row) holds for a different plan of the kind is refused, as the
// editors refuse it; duplicates are found per profile as well. Only plans the list shows
// (已启用, 已禁用) are compared. Fails when the stored plans or profiles cannot be read.
DbValue<StoreResult> StorePlans(PlanKind kind, const ReadResult &read);

} // namespace CsvImport
