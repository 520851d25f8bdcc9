/*
 * Catches anything a handler throws and passes a std::exception's what() text, or a generic
 * message, to report before returning false.
 */
#include "GHelper/HandlerEdge.h"

#include <QObject>

#include <exception>

bool RunAtHandlerEdge(const std::function<void()> &handler,
                      const std::function<void(const QString &)> &report)
{
    try {
        handler();
        return true;
    } catch (const std::exception &e) {
        report(QString::fromUtf8(e.what()));
    } catch (...) {
        report(QObject::tr("未知错误"));
    }
    return false;
}
