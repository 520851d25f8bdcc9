#pragma once

#include <QString>

// Files the program writes for the operator (CSV export, database backup) replace what stands
// at the chosen path by renaming a new file over it. Only a regular file may be replaced: a
// named pipe, a device node or a folder at that path stays as it is (as root, /dev/null would
// otherwise become a file). A symbolic link is followed: its target is written when it is a
// regular file or does not exist yet, and the link stays.
namespace TargetFile {

// Why the path may not be written, in Chinese for a box after the path; empty when it may (a
// regular file, nothing yet, or a link to either).
QString WhyNotWritable(const QString &path);

} // namespace TargetFile
