#include "GHelper/HolidaySpan.h"

#include "GHelper/StoredValues.h"

namespace HolidaySpan {

bool LongerThanAYear(const QDate &begin, const QDate &end)
{
    if (!begin.isValid() || !end.isValid())
        return false;
    const QDate yearOn = begin.addYears(1);
    // addYears gives no date past the calendar's end: a span that reaches it is as long.
    return !yearOn.isValid() || end >= yearOn;
}

QString LongHolidayQuestion(const QString &name, const QDate &begin, const QDate &end)
{
    return QStringLiteral("节假日“%1”从 %2 到 %3，长于一年，期间所有每天、每周、每月计划都不会"
                          "播放。\r是否仍要保存？")
        .arg(name, StoredValues::DateText(begin), StoredValues::DateText(end));
}

} // namespace HolidaySpan
