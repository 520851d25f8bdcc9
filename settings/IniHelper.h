#pragma once

#include "GHelper/StoredValues.h"

#include <QString>
#include <QTime>

// One value of an INI file per call. Every call reads the file afresh and a write is on disk
// when it returns, so a value edited by hand is seen by the next read. No call reports an
// error: reads fall back to a fixed value, a failed write returns false.
//
// Section and key names match in any letter case, blanks around "=" and one pair of quotes
// around a value are ignored; the first matching key wins. A write changes only the line of
// its key (or adds the key, the section and the file) and keeps every other byte.
namespace IniHelper {

inline const QString ConfigFile = QStringLiteral("Config.ini");
inline const QString MainSection = QStringLiteral("Main");

// fileName "Config.ini" (exactly) is the file of that name in the executable's folder; any
// other name is used as a path.
QString IniFilePath(const QString &fileName);

// The stored text, or defaultValue when the key is absent; "" when the file cannot be read.
QString IniReadString(const QString &section, const QString &key, const QString &defaultValue,
                      const QString &fileName);
// The stored integer (decimal, or hexadecimal after "$" or "0x") not being 0; defaultValue when
// the key is absent or holds no integer; false when the file cannot be read.
bool IniReadBool(const QString &section, const QString &key, bool defaultValue,
                 const QString &fileName);
// The stored time of day (as StoredValues::ParseTime reads it: "HH:mm:ss", "H:mm:ss", "HH:mm",
// "H:mm"); defaultValue when the key is absent, empty or holds no valid time;
// 00:00:00 when the file cannot be read.
QTime IniReadTime(const QString &section, const QString &key, const QTime &defaultValue,
                  const QString &fileName);
// True when the value is on disk.
bool IniWriteString(const QString &section, const QString &key, const QString &value,
                    const QString &fileName);

// Booleans and times as the settings are written.
inline QString BoolText(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}
inline QString TimeText(const QTime &time)
{
    return StoredValues::TimeText(time);
}

} // namespace IniHelper
