#include "platform/DisplayAvailable.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool x11Display()
{
    return !qEnvironmentVariable("DISPLAY").isEmpty();
}

bool waylandDisplay()
{
    if (!qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty())
        return true;
    // Without WAYLAND_DISPLAY the client library tries "wayland-0" in the runtime folder.
    const QString run = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !run.isEmpty() && QFileInfo::exists(QDir(run).filePath(QStringLiteral("wayland-0")));
}

} // namespace

bool DisplayAvailable(const QStringList &arguments, QString *why)
{
    QString platforms = qEnvironmentVariable("QT_QPA_PLATFORM");
    const qsizetype option = arguments.indexOf(QStringLiteral("-platform"));
    if (option > 0 && option + 1 < arguments.size())
        platforms = arguments.at(option + 1);
    // Qt tries each of a ';' list in turn; one that needs no display always succeeds.
    const QStringList tried = platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    bool found = tried.isEmpty() && (x11Display() || waylandDisplay());
    for (const QString &entry : tried) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0);
        if (name == QLatin1String("xcb"))
            found = found || x11Display();
        else if (name.startsWith(QLatin1String("wayland")))
            found = found || waylandDisplay();
        else
            found = true; // offscreen, vnc, eglfs and the like need no display server
    }
    if (!found && why)
        *why = QStringLiteral("没有可用的图形显示（未设置 DISPLAY 或 WAYLAND_DISPLAY）");
    return found;
}
