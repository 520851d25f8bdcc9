#pragma once

#include <QString>

// How long a name or a path may be where it comes from outside (an imported file, an editor).
// No real name or path comes near; a longer one is hostile or broken, and laying it out on
// every tick would cost the window's thread its seconds.
namespace TextLimits {

// Plan, holiday and profile names, in characters.
constexpr int MaxNameLength = 200;
// A music path in bytes of its UTF-8 form: PATH_MAX of Linux.
constexpr int MaxPathBytes = 4096;
// Any other imported cell (dates, times, states), in characters: valid ones are short.
constexpr int MaxCellLength = 100;

// text cut to at most `length` characters, the last of them "…" when cut; surrogate pairs
// stay whole.
QString Elided(const QString &text, int length);

} // namespace TextLimits
