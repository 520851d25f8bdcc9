#pragma once

#include <QObject>

// A control of a window, found by its object name; nullptr when the window has none.
template <typename T> T *Part(const QObject &window, const char *name)
{
    return window.findChild<T *>(QLatin1String(name));
}
