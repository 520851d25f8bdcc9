#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>

// The one reading of each stored text form. The scan, the list loaders, the editors and the
// settings all read through here, so a text that one of them accepts means the same to all:
// a holiday the operator sees listed is the holiday the scan keeps.
namespace StoredValues {

// A date "yyyy-MM-dd" (month and day may lack their leading zero), optionally followed by a
// blank (or "T") and a time of day, which is ignored: "2015-05-01 00:00:00" is 2015-05-01.
// Blanks around the text are ignored. nullopt for anything else.
std::optional<QDate> ParseDate(QStringView text);

// A time of day "HH:mm:ss", "H:mm:ss", "HH:mm" or "H:mm" (24-hour clock; missing seconds are
// 0). Blanks around the text are ignored. nullopt for anything else.
std::optional<QTime> ParseTime(QStringView text);

// The forms in which dates and times are written.
QString DateText(const QDate &date);
QString TimeText(const QTime &time);

// The written form of a readable date or time text; the text itself when it does not read.
QString NormalDateText(const QString &text);
QString NormalTimeText(const QString &text);

// The time of day as "HH:mm:ss" when it reads, an empty text when it does not. A text already
// in that form is returned as it is, without parsing (the scan asks this for every row).
QString TimeKey(const QString &text);

// A plan's limit range: LimitBeginDate "不限制" means no range; otherwise both texts are dates
// and the plan is held back from Begin through End.
struct LimitRange
{
    bool Limited = false;
    QDate Begin;
    QDate End;
    // True when the plan may play on the day (outside the range, or no range).
    bool Allows(const QDate &day) const { return !Limited || day < Begin || day > End; }
};
// nullopt when a date does not read; *badText then holds the first text that did not.
std::optional<LimitRange> ParseLimitRange(const QString &beginText, const QString &endText,
                                          QString *badText = nullptr);

// Weekly play dates: the weekdays whose characters (一二三四五六日) occur anywhere in the
// text. Bit 0 is Monday ... bit 6 Sunday (Qt's dayOfWeek() - 1).
quint8 ParseWeekdays(QStringView text);
bool HasWeekday(quint8 days, int dayOfWeek);
// "周一、三、日": the form the weekly editor writes.
QString WeekdaysText(quint8 days);
QChar WeekdayChar(int dayOfWeek);

// Monthly play dates: the day number between "每月" and the first "号" after it, blanks around
// it ignored ("每月 8 号", "每月8号", "每月08号"). 0 when there is no day 1..31.
int ParseMonthDay(QStringView text);
// "每月 8 号": the form the monthly editor writes.
QString MonthDayText(int day);

// Monthly play dates by weekday: "每月第一个周一" through "每月第四个周日", and
// "每月最后一个周五" (blanks ignored). Such a text holds no "号", so a reader of day numbers
// alone finds no day in it and never plays the plan.
struct MonthWeekday
{
    int Nth = 0;       // 1..4, or Last
    int DayOfWeek = 0; // 1 (Monday) .. 7 (Sunday)
    static constexpr int Last = -1;
    bool Holds(const QDate &day) const;
    bool operator==(const MonthWeekday &) const = default;
};
std::optional<MonthWeekday> ParseMonthWeekday(QStringView text);
QString MonthWeekdayText(const MonthWeekday &rule);

// A stored text without NUL characters: they cut texts short in other programs and cannot be
// typed, so they are dropped when read and refused when entered.
QString WithoutNul(QString text);
inline bool HasNul(const QString &text)
{
    return text.contains(QChar(u'\0'));
}

} // namespace StoredValues
