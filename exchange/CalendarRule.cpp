/*
 * Converts a calendar rule between TDayRule, a list row's cells and the text of the 规则 cell. Text
 * writes the canonical form and OfRow reads a row, both preferring a make-up weekday over cycle
 * fields. Read parses a cell leniently. It drops blanks and widens brackets, then tries the
 * make-up pattern before the cycle pattern. A cycle start in brackets is optional and defaults to
 * the row's first day.
 */
#include "exchange/CalendarRule.h"

#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/StoredValues.h"
#include "grid/TGridData.h"
#include "schedule/DueRules.h"

#include <QRegularExpression>

namespace CalendarRule {

namespace {

const QString kWeekdays = QStringLiteral("一二三四五六日");

// "2", "02" or one Chinese numeral ("两" as in 每两周); 0 for anything else.
int numberOf(const QString &text)
{
    // toInt accepts "2" and "02"; otherwise one character is looked up, so "三" gives 3, while "〇"
    // (index 0) and two-character numerals give 0.
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok)
        return n;
    static const QString numerals = QStringLiteral("〇一二三四五六七八九");
    if (text.size() != 1)
        return 0;
    if (text == QStringLiteral("两"))
        return 2;
    const qsizetype at = numerals.indexOf(text[0]);
    return at > 0 ? int(at) : 0;
}

QString quoted(const QString &text)
{
    return QStringLiteral("“%1”").arg(text);
}

} // namespace

std::optional<QDate> ReadDate(const QString &text)
{
    QString t = text.trimmed();
    // Slashes become dashes, so "2027/3/1" reaches ParseDate as "2027-3-1".
    t.replace(QLatin1Char('/'), QLatin1Char('-'));
    return StoredValues::ParseDate(t);
}

QString Text(const ProfileStore::TDayRule &rule)
{
    // An AsWeekday outside 1 to 7 counts as no make-up day.
    if (rule.AsWeekday >= 1 && rule.AsWeekday <= 7)
        return DueRules::MakeUpText(rule.AsWeekday);
    // EveryWeeks 0 or 1 means every week of the range, which is written as an empty cell.
    if (rule.EveryWeeks <= 1)
        return {};
    return QStringLiteral("每 %1 周的第 %2 周（自 %3 所在周起）")
        .arg(rule.EveryWeeks)
        .arg(rule.CycleWeek)
        .arg(rule.CycleStart);
}

ProfileStore::TDayRule OfRow(const TGridData &row)
{
    ProfileStore::TDayRule rule;
    // MakeUpWeekday gives 0 for a row that is not a make-up row, so the test falls through to the
    // cycle columns.
    if (const int weekday = DueRules::MakeUpWeekday(row)) {
        rule.AsWeekday = weekday;
        return rule;
    }
    const int every = row.Cells[ProfileDayCol::EveryWeeks].toInt();
    if (every > 1) {
        rule.EveryWeeks = every;
        rule.CycleWeek = row.Cells[ProfileDayCol::CycleWeek].toInt();
        rule.CycleStart = row.Cells[ProfileDayCol::CycleStart];
    }
    return rule;
}

std::optional<ProfileStore::TDayRule> Read(const QString &cell, const QDate &begin, QString *why)
{
    // The reason quotes the cell as typed, not the stripped text.
    const auto refuse = [&](const QString &reason) -> std::optional<ProfileStore::TDayRule> {
        *why = QStringLiteral("规则%1%2").arg(quoted(cell), reason);
        return std::nullopt;
    };
    // What an input method or a spreadsheet may add: blanks, half-width brackets.
    QString text;
    // Removing every blank lets "调休 上班" match, and widening the brackets lets each pattern spell
    // only the full-width ones.
    for (QChar c : cell)
        if (!c.isSpace())
            text += c;
    text.replace(QLatin1Char('('), QChar(u'（')).replace(QLatin1Char(')'), QChar(u'）'));
    ProfileStore::TDayRule rule;
    if (text.isEmpty())
        return rule;

    static const QRegularExpression makeUp(QStringLiteral(
        "^调休上班(?:（?按?(?:周|星期|礼拜)([一二三四五六日天])(?:上课|上班)?）?)?$"));
    if (const QRegularExpressionMatch m = makeUp.match(text); m.hasMatch()) {
        // A bare "调休上班" matches but names no weekday, so it is refused.
        if (m.captured(1).isEmpty())
            return refuse(QStringLiteral("没有说按星期几上课（如“调休上班（按周一）”）"));
        const QString day =
            m.captured(1) == QStringLiteral("天") ? QStringLiteral("日") : m.captured(1);
        // "天" is first mapped to "日", and the position in kWeekdays plus one gives 一 = 1 through 日
        // = 7.
        rule.AsWeekday = int(kWeekdays.indexOf(day)) + 1;
        return rule;
    }

    // "每 2 周的第 1 周", and the editor's words "每 2 周一轮，第 1 周".
    static const QRegularExpression cycle(
        QStringLiteral("^每%1周(?:一轮)?[，,]?(?:中?的)?第%1周(.*)$")
            .arg(QStringLiteral("([0-9〇一二两三四五六七八九]+)")));
    // Both numbers share one character class, so "每两周的第一周" reads as every = 2, week = 1;
    // everything after the second 周 lands in capture 3 and is checked on its own.
    const QRegularExpressionMatch m = cycle.match(text);
    if (!m.hasMatch())
        return refuse(QStringLiteral("无法识别，应为空、“每 2 周的第 1 周（自 2026-09-07 所在周"
                                     "起）”或“调休上班（按周一）”"));
    const int every = numberOf(m.captured(1));
    if (every < 2 || every > 8)
        return refuse(QStringLiteral("中的轮换周数须为 2 至 8"));
    const int week = numberOf(m.captured(2));
    // "每 3 周的第 4 周" is refused, because the week must lie within the cycle.
    if (week < 1 || week > every)
        return refuse(QStringLiteral("中的第几周须为 1 至 %1").arg(every));
    QDate start = begin;
    if (const QString tail = m.captured(3); !tail.isEmpty()) {
        static const QRegularExpression from(
            QStringLiteral("^（(?:自|从)?([0-9/\\-]+)(?:所在的?周)?(?:起|开始|算起)?）$"));
        const QRegularExpressionMatch f = from.match(tail);
        if (!f.hasMatch())
            return refuse(QStringLiteral("中的“%1”无法识别，轮换的起算应写成如“（自 2026-09-07 "
                                         "所在周起）”")
                              .arg(tail));
        const std::optional<QDate> day = ReadDate(f.captured(1));
        if (!day)
            return refuse(
                QStringLiteral("中的轮换起算日期%1不是有效日期").arg(quoted(f.captured(1))));
        // A start written in the cell replaces the row's first day.
        start = *day;
    }
    rule.EveryWeeks = every;
    rule.CycleWeek = week;
    // The start goes through DateText, so it is stored in one form however it was typed.
    rule.CycleStart = StoredValues::DateText(start);
    return rule;
}

} // namespace CalendarRule
