/*
 * Parses and writes the stored text forms of dates, times, limit ranges, weekday sets and monthly
 * rules. A small scanner (ReadNumber, ReadChar) moves one shared position through the text. Each
 * parser gives nullopt, or 0 for ParseMonthDay, as soon as a step fails or characters remain. The
 * writers produce zero-padded forms, which the fast paths of NormalDateText and TimeKey return as
 * the same shared string. Weekday sets are bit masks, with bit i standing for Qt's dayOfWeek()
 * i+1.
 */
#include "GHelper/StoredValues.h"

namespace StoredValues {
namespace {

const QString kNoLimit = QStringLiteral("不限制");
const QString kWeekdayChars = QStringLiteral("一二三四五六日");
const QString kMonthFirst = QStringLiteral("每月");
const QString kMonthSecond = QStringLiteral("号");

// Only ASCII digits are accepted, because the arithmetic in ReadNumber converts nothing else.
bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads minDigits..maxDigits ASCII digits at pos; -1 when there are fewer.
int ReadNumber(QStringView text, qsizetype &pos, int minDigits, int maxDigits)
{
    // Stops after maxDigits, so "2015" read with limits 1..2 gives 20 and leaves pos at 2, and the
    // caller's next check then fails. pos moves even when -1 is returned, but every caller gives
    // up then. At most nine digits keeps value inside int.
    int value = 0;
    int digits = 0;
    while (pos < text.size() && digits < maxDigits && IsDigit(text[pos])) {
        value = value * 10 + (text[pos].unicode() - '0');
        ++pos;
        ++digits;
    }
    return digits >= minDigits ? value : -1;
}

bool ReadChar(QStringView text, qsizetype &pos, QChar c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

// Shared by ParseDate, which allows a fraction so that "00:00:00.000" after a date reads, and by
// ParseTime. The fraction is skipped and is only possible after seconds. "8:05" gives 08:05:00,
// while "8:5" fails because minutes need two digits.
std::optional<QTime> ParseTrimmedTime(QStringView text, bool allowFraction)
{
    qsizetype pos = 0;
    const int h = ReadNumber(text, pos, 1, 2);
    if (h < 0 || !ReadChar(text, pos, QLatin1Char(':')))
        return std::nullopt;
    const int m = ReadNumber(text, pos, 2, 2);
    if (m < 0)
        return std::nullopt;
    int s = 0;
    if (ReadChar(text, pos, QLatin1Char(':'))) {
        s = ReadNumber(text, pos, 2, 2);
        if (s < 0)
            return std::nullopt;
        if (allowFraction && ReadChar(text, pos, QLatin1Char('.'))
            && ReadNumber(text, pos, 1, 9) < 0)
            return std::nullopt;
    }
    // Leftover characters fail here, and QTime::isValid rejects hours over 23 and minutes or
    // seconds over 59.
    if (pos != text.size() || !QTime::isValid(h, m, s))
        return std::nullopt;
    return QTime(h, m, s);
}

// "HH:mm:ss" exactly, hours 00..23, minutes and seconds 00..59: the form the program writes,
// read without the general parser (the scan reads every plan's begin time on each pass).
std::optional<QTime> ReadTimeKey(QStringView text)
{
    // Tens sit at 0, 3 and 6 and ones at 1, 4 and 7, so "07:30:05" gives 7, 30 and 5. There is no
    // trimming, so a padded text falls through to the general parser.
    if (text.size() != 8 || text[2] != QLatin1Char(':') || text[5] != QLatin1Char(':'))
        return std::nullopt;
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        const QChar tens = text[3 * i];
        const QChar ones = text[3 * i + 1];
        if (!IsDigit(tens) || !IsDigit(ones))
            return std::nullopt;
        parts[i] = (tens.unicode() - '0') * 10 + (ones.unicode() - '0');
    }
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return std::nullopt;
    return QTime(parts[0], parts[1], parts[2]);
}

} // namespace

std::optional<QDate> ParseDate(QStringView text)
{
    text = text.trimmed();
    qsizetype pos = 0;
    const int y = ReadNumber(text, pos, 4, 4);
    if (y < 0 || !ReadChar(text, pos, QLatin1Char('-')))
        return std::nullopt;
    const int m = ReadNumber(text, pos, 1, 2);
    if (m < 0 || !ReadChar(text, pos, QLatin1Char('-')))
        return std::nullopt;
    const int d = ReadNumber(text, pos, 1, 2);
    if (d < 0 || !QDate::isValid(y, m, d))
        return std::nullopt;
    // Any rest must begin with a blank or 'T' and hold a valid time: "2015-05-123" reads day 12
    // and then fails on the '3'.
    if (pos < text.size()) {
        // A time after the date, as a database viewer or a spreadsheet may write it.
        const QChar separator = text[pos];
        if (!(separator.isSpace() || separator == QLatin1Char('T'))
            || !ParseTrimmedTime(text.sliced(pos + 1).trimmed(), true))
            return std::nullopt;
    }
    return QDate(y, m, d);
}

std::optional<QTime> ParseTime(QStringView text)
{
    // The exact form is tried on the untrimmed text first. Anything else is trimmed and parsed
    // without a fraction.
    if (const auto key = ReadTimeKey(text))
        return key;
    return ParseTrimmedTime(text.trimmed(), false);
}

QString DateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString TimeText(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString NormalDateText(const QString &text)
{
    // A zero-padded valid date is returned as the same string. "2015-5-1" misses this path, and
    // ParseDate rewrites it as "2015-05-01". An unreadable text comes back as it was.
    if (text.size() == 10 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-')) {
        qsizetype pos = 0;
        const int y = ReadNumber(text, pos, 4, 4);
        pos = 5;
        const int m = ReadNumber(text, pos, 2, 2);
        pos = 8;
        const int d = ReadNumber(text, pos, 2, 2);
        if (y >= 0 && m >= 0 && d >= 0 && QDate::isValid(y, m, d))
            return text; // already written that way: shared, not copied
    }
    const auto date = ParseDate(text);
    return date ? DateText(*date) : text;
}

QString NormalTimeText(const QString &text)
{
    // TimeKey is empty only when the text does not read, so that case keeps the original text.
    const QString key = TimeKey(text);
    return key.isEmpty() ? text : key;
}

QString TimeKey(const QString &text)
{
    if (ReadTimeKey(text))
        return text; // shared, not copied
    // Padded and short forms are rewritten: " 8:05 " gives "08:05:00".
    const auto time = ParseTrimmedTime(QStringView(text).trimmed(), false);
    return time ? TimeText(*time) : QString();
}

std::optional<LimitRange> ParseLimitRange(const QString &beginText, const QString &endText,
                                          QString *badText)
{
    // Only the exact text counts, untrimmed, and the end text is then not read at all.
    if (beginText == kNoLimit)
        return LimitRange{};
    LimitRange range;
    range.Limited = true;
    // Begin is parsed before End, so when both fail, badText holds the begin text.
    for (const auto &[text, date] :
         {std::pair{&beginText, &range.Begin}, std::pair{&endText, &range.End}}) {
        const auto parsed = ParseDate(*text);
        if (!parsed) {
            if (badText)
                *badText = *text;
            return std::nullopt;
        }
        *date = *parsed;
    }
    return range;
}

quint8 ParseWeekdays(QStringView text)
{
    // "周一、三、日" sets bits 0, 2 and 6, giving 69. A character counts wherever it stands in the text.
    quint8 days = 0;
    for (int i = 0; i < 7; ++i)
        if (text.contains(kWeekdayChars[i]))
            days |= quint8(1u << i);
    return days;
}

bool HasWeekday(quint8 days, int dayOfWeek)
{
    // Days outside 1..7 give false whatever the mask holds.
    return dayOfWeek >= 1 && dayOfWeek <= 7 && (days & (1u << (dayOfWeek - 1)));
}

QString WeekdaysText(quint8 days)
{
    QStringList chars;
    for (int i = 0; i < 7; ++i)
        if (days & (1u << i))
            chars << QString(kWeekdayChars[i]);
    // An empty mask gives "周" alone.
    return QStringLiteral("周") + chars.join(QChar(u'、'));
}

QChar WeekdayChar(int dayOfWeek)
{
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? kWeekdayChars[dayOfWeek - 1] : QChar();
}

int ParseMonthDay(QStringView text)
{
    // Only the first "号" after the first "每月" ends the number. "每月 08 号" trims to "08" and gives
    // 8, while "每月123号" has three characters and gives 0.
    const qsizetype first = text.indexOf(kMonthFirst);
    if (first < 0)
        return 0;
    const qsizetype begin = first + kMonthFirst.size();
    const qsizetype second = text.indexOf(kMonthSecond, begin);
    if (second < 0)
        return 0;
    const QStringView number = text.sliced(begin, second - begin).trimmed();
    if (number.isEmpty() || number.size() > 2)
        return 0;
    qsizetype pos = 0;
    const int day = ReadNumber(number, pos, 1, 2);
    // pos must reach the end, so "8a" gives 0, as do day 0 and days over 31.
    return pos == number.size() && day >= 1 && day <= 31 ? day : 0;
}

QString MonthDayText(int day)
{
    return QStringLiteral("每月 %1 号").arg(day);
}

namespace {
const QString kNthChars = QStringLiteral("一二三四");
const QString kMonthWeekdayHead = QStringLiteral("每月第");
const QString kMonthLastHead = QStringLiteral("每月最后一个周");
const QString kNthTail = QStringLiteral("个周");
} // namespace

bool MonthWeekday::Holds(const QDate &day) const
{
    // Last holds when the same weekday a week later lies in another month: day 25 of a 31-day
    // month moves into the next. Otherwise the week is (day-1)/7+1, so day 15 is the third, and
    // days 29..31 give 5, which matches no Nth from 1 to 4.
    if (!day.isValid() || day.dayOfWeek() != DayOfWeek)
        return false;
    if (Nth == Last)
        return day.addDays(7).month() != day.month();
    return Nth >= 1 && Nth <= 4 && (day.day() - 1) / 7 + 1 == Nth;
}

std::optional<MonthWeekday> ParseMonthWeekday(QStringView text)
{
    // All blanks go first, so "每月第 二 个周三" becomes "每月第二个周三".
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            compact.append(c);
    MonthWeekday rule;
    qsizetype at = 0;
    if (compact.startsWith(kMonthLastHead)) {
        rule.Nth = MonthWeekday::Last;
        at = kMonthLastHead.size();
    } else if (compact.startsWith(kMonthWeekdayHead) && compact.size() > kMonthWeekdayHead.size()) {
        // The character after "每月第" indexes 一二三四, and "个周" must follow at once: "二" gives Nth 2
        // and at 6.
        const qsizetype nth = kNthChars.indexOf(compact.at(kMonthWeekdayHead.size()));
        if (nth < 0
            || QStringView(compact).sliced(kMonthWeekdayHead.size() + 1).indexOf(kNthTail) != 0)
            return std::nullopt;
        rule.Nth = int(nth) + 1;
        at = kMonthWeekdayHead.size() + 1 + kNthTail.size();
    } else {
        return std::nullopt;
    }
    // Exactly one weekday character must end the text. In the example, size 7 equals 6 + 1, and
    // "三" gives DayOfWeek 3.
    if (compact.size() != at + 1)
        return std::nullopt;
    const qsizetype weekday = kWeekdayChars.indexOf(compact.at(at));
    if (weekday < 0)
        return std::nullopt;
    rule.DayOfWeek = int(weekday) + 1;
    return rule;
}

QString MonthWeekdayText(const MonthWeekday &rule)
{
    const QChar weekday = WeekdayChar(rule.DayOfWeek);
    if (rule.Nth == MonthWeekday::Last)
        return kMonthLastHead + weekday;
    // qBound keeps the index inside the four characters, so an Nth outside 1..4 writes the nearest
    // one.
    return kMonthWeekdayHead + kNthChars.at(qBound(1, rule.Nth, 4) - 1) + kNthTail + weekday;
}

QString WithoutNul(QString text)
{
    if (HasNul(text))
        text.remove(QChar(u'\0'));
    return text;
}

} // namespace StoredValues
