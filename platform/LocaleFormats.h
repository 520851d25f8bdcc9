#pragma once

#include <QString>

// The user-wide short date and time formats. The program writes and reads every date as
// "yyyy-MM-dd" and every time of day as "HH:mm:ss" whatever these say; where the platform
// keeps user-wide formats, start-up forces them to those texts.
namespace LocaleFormats {
struct Formats
{
    QString ShortDate;
    QString Time;
};
Formats ReadLocaleFormats();
void ForceLocaleFormats();
// Reads the formats and forces them when either differs; true when it forced them.
bool EnsureLocaleFormats();
} // namespace LocaleFormats
