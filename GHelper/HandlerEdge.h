#pragma once

#include <QString>

#include <functional>

// Runs one handler of the event loop. Whatever it raises goes no further: its message goes to
// report (the status bar on the timed path, a box for an operator's command) and the handler is
// abandoned. True when the handler ran to its end.
bool RunAtHandlerEdge(const std::function<void()> &handler,
                      const std::function<void(const QString &)> &report);
