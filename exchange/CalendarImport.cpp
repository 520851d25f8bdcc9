/*
 * Turns calendar CSV rows into entries and stores them. ReadCalendar lets CsvSheet map the
 * captions through kColumns to Field indexes. Each row then goes to readRow, which checks lengths
 * first, then the status, name, dates, rule and profile. A refused row leaves its reason in *why
 * and is not kept. StoreCalendar builds a set of keys from the stored rows and resolves profile
 * names to IDs. It skips entries whose key is already there and runs every insert in one
 * transaction, but only when no row of the file was refused.
 */
#include "exchange/CalendarImport.h"

#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "GHelper/StoredValues.h"
#include "GHelper/TextLimits.h"
#include "exchange/CalendarRule.h"
#include "exchange/CsvImport.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace CalendarImport {

namespace {

// Field values index a row's cells; FieldCount is the number of cells readRow reads.
enum Field { Status, Name, Profile, Begin, End, Rule, FieldCount };

// Captions as the calendar's export writes them.
constexpr CsvSheet::Column kColumns[] = {
    {u"序号", -1, false},     {u"ID", -1, false},           {u"状态", Status, false},
    {u"名称", Name, false},   {u"作息方案", Profile, true}, {u"开始日期", Begin, true},
    {u"结束日期", End, true}, {u"规则", Rule, false},
};

QString captionOf(int field)
{
    return CsvSheet::CaptionOf(kColumns, field);
}

using CsvSheet::Quoted;

// Why a cell is longer than any real one can be; empty when none is. Checked before any
// check that quotes a cell: a refusal must not carry megabytes into the box.
QString tooLong(const QStringList &cell)
{
    for (int f = 0; f < FieldCount; ++f) {
        // Name and profile cells get the shorter name limit; every other cell gets the general
        // cell limit.
        const int limit =
            f == Name || f == Profile ? TextLimits::MaxNameLength : TextLimits::MaxCellLength;
        if (cell[f].size() > limit)
            return QStringLiteral("%1长 %2 个字符，超过 %3 个字符的上限")
                .arg(captionOf(f))
                .arg(cell[f].size())
                .arg(limit);
    }
    return {};
}

// The entry of the cells, or the reason in *why.
Entry readRow(const QStringList &cell, QString *why)
{
    // Writes the reason and returns a blank entry; ReadCalendar keeps an entry only when *why
    // stays empty.
    const auto refuse = [&](const QString &reason) {
        *why = reason;
        return Entry{};
    };
    if (const QString reason = tooLong(cell); !reason.isEmpty())
        return refuse(reason);
    Entry e;
    const QString enabled = PlanStatusText(PlanStatus::Enabled);
    const QString disabled = PlanStatusText(PlanStatus::Disabled);
    // An empty status is allowed and counts as enabled, because only the exact disabled text
    // clears Enabled.
    if (!cell[Status].isEmpty() && cell[Status] != enabled && cell[Status] != disabled)
        return refuse(QStringLiteral("状态%1不是%2或%3")
                          .arg(Quoted(cell[Status]), Quoted(enabled), Quoted(disabled)));
    e.Enabled = cell[Status] != disabled;
    if (StoredValues::HasNul(cell[Name]))
        return refuse(QStringLiteral("名称含有无效的空字符"));
    e.Name = cell[Name];
    QDate dates[2];
    for (int f : {Begin, End}) {
        if (cell[f].isEmpty())
            return refuse(QStringLiteral("缺少") + captionOf(f));
        const std::optional<QDate> day = CalendarRule::ReadDate(cell[f]);
        if (!day)
            return refuse(QStringLiteral("%1%2不是有效日期").arg(captionOf(f), Quoted(cell[f])));
        // dates[0] takes the begin date and dates[1] the end date.
        dates[f == End] = *day;
    }
    // Equal dates pass, giving a one-day range.
    if (dates[0] > dates[1])
        return refuse(
            QStringLiteral("开始日期%1晚于结束日期%2").arg(Quoted(cell[Begin]), Quoted(cell[End])));
    e.BeginDate = StoredValues::DateText(dates[0]);
    e.EndDate = StoredValues::DateText(dates[1]);
    const std::optional<ProfileStore::TDayRule> rule =
        CalendarRule::Read(cell[Rule], dates[0], why);
    if (!rule)
        return Entry{};
    e.Rule = *rule;
    // A make-up day takes the profile of the weekday it runs as: its own is not used.
    if (!e.Rule.AsWeekday) {
        if (cell[Profile].isEmpty())
            return refuse(QStringLiteral("缺少作息方案"));
        e.Profile = cell[Profile];
    }
    return e;
}

// Two rows are the same row when this agrees; profile is an ID.
QString key(const QString &profileId, const QString &name, const QString &begin, const QString &end,
            const ProfileStore::TDayRule &rule)
{
    // Make-up rows key on the regular profile ID, as StoreCalendar stores them. Fields are joined
    // by a NUL character, and stored text is stripped of NUL while imported names holding one are
    // refused, so fields cannot run into each other. The status is not part of the key, so two
    // rows that differ only in status count as the same row.
    return QStringList{rule.AsWeekday ? ProfileStore::RegularId : profileId,
                       name,
                       begin,
                       end,
                       QString::number(rule.EveryWeeks),
                       QString::number(rule.CycleWeek),
                       rule.CycleStart,
                       QString::number(rule.AsWeekday)}
        .join(QChar(0));
}

// A stored row's rule in the form CalendarRule::Read gives it.
ProfileStore::TDayRule storedRule(ResultTable &table)
{
    // Mirrors CalendarRule::Read. A weekday of 1 to 7 wins, and cycle fields count only when
    // EveryWeeks exceeds 1. That way, values left over in unused columns of a stored row do not
    // make its key differ from an imported one.
    ProfileStore::TDayRule rule;
    const int weekday = table.FieldAsText(QStringLiteral("AsWeekday")).toInt();
    const int every = table.FieldAsText(QStringLiteral("EveryWeeks")).toInt();
    if (weekday >= 1 && weekday <= 7) {
        rule.AsWeekday = weekday;
    } else if (every > 1) {
        rule.EveryWeeks = every;
        rule.CycleWeek = table.FieldAsText(QStringLiteral("CycleWeek")).toInt();
        rule.CycleStart =
            StoredValues::NormalDateText(table.FieldAsText(QStringLiteral("CycleStart")));
    }
    return rule;
}

} // namespace

QString FormatHelp()
{
    return QStringLiteral(
        "作息日历的 CSV 文件有以下各列：名称（可空）、状态（已启用或已禁用，空为已启用）、"
        "作息方案（须已存在）、开始日期、结束日期、规则。\n"
        "规则为空：日期范围内的每一天。\n"
        "“每 2 周的第 1 周（自 2026-09-07 所在周起）”：轮换，每 2 至 8 周一轮，只在其中一周"
        "使用该作息方案，周（周一至周日）从括号中日期所在的周算起；不写括号则从开始日期所在的"
        "周算起。\n"
        "“调休上班（按周一）”：日期范围内的日子上班，按所写星期上课；这样的行不看作息方案列。\n"
        "导入时所有行都无误才导入，已有的相同安排跳过。");
}

ReadResult ReadCalendar(const QByteArray &bytes, const std::atomic_bool *stop)
{
    const CsvSheet::Sheet sheet = CsvSheet::Read(
        bytes, kColumns, FieldCount, {QStringLiteral("作息安排"), QStringLiteral("作息日历")});
    ReadResult result;
    const bool read =
        CsvSheet::ReadRows(sheet, result, stop, [&](const CsvSheet::Row &row, QString *why) {
            Entry e = readRow(row.Fields, why);
            // The row number is set even on a refused row, but only rows without a reason are
            // kept.
            e.Row = row.Number;
            if (why->isEmpty())
                result.Entries << e;
        });
    // When ReadRows reports failure, the entries already collected are dropped, so a caller never
    // stores part of a file.
    if (!read)
        result.Entries.clear();
    return result;
}

ReadResult ReadCalendarFile(const QString &path, const std::atomic_bool *stop)
{
    return CsvSheet::ReadFileWith<ReadResult>(
        path, [&](const QByteArray &bytes) { return ReadCalendar(bytes, stop); });
}

DbValue<StoreResult> StoreCalendar(const ReadResult &read)
{
    // Maps each profile name the file may give to its stored ID.
    const DbValue<QHash<QString, QString>> ids = CsvImport::ProfileIds();
    if (!ids)
        return ids.Result();
    QSet<QString> stored;
    DbRows rows = ProfileStore::SelectProfileDays();
    if (!rows)
        return rows.Result();
    for (ResultTable &table = *rows; !table.Eof(); table.Next()) {
        const auto text = [&table](const char *field) {
            return StoredValues::WithoutNul(table.FieldAsText(QString::fromLatin1(field)));
        };
        // Stored dates are normalized before they are compared with the imported dates.
        stored.insert(key(text("ProfileID"), text("DayName"),
                          StoredValues::NormalDateText(text("BeginDate")),
                          StoredValues::NormalDateText(text("EndDate")), storedRule(table)));
    }

    StoreResult result;
    QStringList statements;
    for (const Entry &e : read.Entries) {
        QString profileId = ProfileStore::RegularId;
        if (!e.Rule.AsWeekday) {
            profileId = ids->value(e.Profile);
            // An unknown profile is refused here rather than in readRow, because the stored
            // profiles are read only at this point.
            if (profileId.isEmpty()) {
                result.Refused << Refusal{
                    e.Row, QStringLiteral("作息方案%1不存在").arg(Quoted(e.Profile))};
                continue;
            }
        }
        const QString k = key(profileId, e.Name, e.BeginDate, e.EndDate, e.Rule);
        if (stored.contains(k)) {
            ++result.Skipped;
            continue;
        }
        // Adding the key catches a repeat later in the same file, which is then counted as
        // skipped.
        stored.insert(k);
        statements << ProfileStore::Sql::InsertProfileDay(profileId, e.Name, e.BeginDate, e.EndDate,
                                                          e.Rule, e.Enabled);
    }
    result.Refused = CsvSheet::ByRow(result.Refused, read.Refused);
    // Any refusal means nothing is stored and Db keeps its default; a file whose rows were all
    // skipped has no statements to run.
    if (!result.Refused.isEmpty() || statements.isEmpty())
        return result;
    // The schema statements run first, inside the same transaction as the inserts.
    result.Db = SqliteHelper::ExecInTransaction(ProfileStore::Sql::Schema() + statements);
    if (result.Db)
        result.Imported = int(read.Entries.size()) - result.Skipped;
    return result;
}

} // namespace CalendarImport
