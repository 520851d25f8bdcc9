#pragma once

#include <QString>

#include <functional>

// Runs one handler of the event loop. Storage reports its failures as results; whatever a
// handler still raises (a fault of the program) goes no further: its message goes to report
// (the status bar on the timed path) and the handler is abandoned. True when the handler ran to
// its end.
bool RunAtHandlerEdge(const std::function<void()> &handler,
                      const std::function<void(const QString &)> &report);
