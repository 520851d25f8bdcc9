#pragma once

#include <QString>

namespace FileSwap {

// Puts `fresh` in the place of `current` in one step and keeps what `current` was under
// `keep` (replacing an older `keep`). Where the file system allows a second name for a file,
// `current` never goes missing and `keep` is the very file that was in use; elsewhere `current`
// is missing for a moment between two renames. Both names are made durable before it returns.
// False with the reason in *error; `current` is then as it was and `fresh` still exists.
bool ReplaceKeeping(const QString &fresh, const QString &current, const QString &keep,
                    QString *error);

// Moves `fresh` to `target` in one step (replacing `target`) and makes the rename durable.
bool MoveOver(const QString &fresh, const QString &target, QString *error);

} // namespace FileSwap
