#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The options a start may carry. "--help" and "--version" (also "-h", "-v") are answered before
// anything else: no window, no display, no data folder, no single-instance lock. Every other
// argument is left to Qt (-platform, -session from the session manager ...), as before.
namespace StartOptions {

// What to print for these arguments (the program's name first) and then end with exit code
// 0; nullopt when the program is to start as usual.
std::optional<QString> InfoRequested(const QStringList &arguments);

QString HelpText();
QString VersionText();

} // namespace StartOptions
