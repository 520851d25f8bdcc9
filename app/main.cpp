#include "GHelper/StartOptions.h"
#include "app/QuelmApplication.h"
#include "platform/DisplayAvailable.h"

#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Answered before the application object: --help needs no display, no data folder, no lock.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const auto info = StartOptions::InfoRequested(arguments)) {
        std::fputs(info->toLocal8Bit().constData(), stdout);
        return 0;
    }
    TQuelmApplication::PrepareProcess();
    // Qt aborts when it finds no display: a start from cron or ssh answers without one.
    QString why;
    if (!DisplayAvailable(arguments, &why))
        return TQuelmApplication::RunWithoutDisplay(argc, argv, why);
    TQuelmApplication::GuardDisplayFailure(true);
    TQuelmApplication app(argc, argv);
    TQuelmApplication::GuardDisplayFailure(false);
    return app.Run();
}
