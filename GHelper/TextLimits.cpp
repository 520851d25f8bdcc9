/*
 * Cuts a text to a length, ending in an ellipsis and never splitting a surrogate pair.
 */
#include "GHelper/TextLimits.h"

namespace TextLimits {

QString Elided(const QString &text, int length)
{
    if (text.size() <= length)
        return text;
    qsizetype keep = std::max(0, length - 1);
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QChar(u'…');
}

} // namespace TextLimits
