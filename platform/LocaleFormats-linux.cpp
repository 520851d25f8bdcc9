#include "platform/LocaleFormats.h"

// Linux has no user-wide short formats that other programs follow: the program's own
// conversions always use the fixed formats, so there is nothing to read or force.
namespace LocaleFormats {

Formats ReadLocaleFormats()
{
    return {QStringLiteral("yyyy-MM-dd"), QStringLiteral("HH:mm:ss")};
}

void ForceLocaleFormats() {}

bool EnsureLocaleFormats()
{
    const Formats f = ReadLocaleFormats();
    if (f.ShortDate == QLatin1String("yyyy-MM-dd") && f.Time == QLatin1String("HH:mm:ss"))
        return false;
    ForceLocaleFormats();
    return true;
}

} // namespace LocaleFormats
