#pragma once

#include <QString>
#include <QStringList>

// Whether the windowing platform Qt will pick can find a display, judged from the environment
// and the command line alone (before any application object). Qt aborts the process when it
// cannot connect; a start from cron or over ssh must end with a message instead. False with
// the reason in *why.
bool DisplayAvailable(const QStringList &arguments, QString *why);
