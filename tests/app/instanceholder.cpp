// A start of the program reduced to its single-instance step: takes the folder's place as the
// program does, says so, and keeps it until killed or its standard input closes.
//
//   instanceholder <folder>
//
// Prints "running <socket>" and then "activated" for each later start that asked it to come to
// the front; or, kept out by a running copy, "kept out" (with " raised" when it reached that
// copy's window) and ends with 3.
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("quelmChimedeck"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: instanceholder <folder>\n");
        return 2;
    }
    TSingleInstance instance(QString::fromLocal8Bit(argv[1]));
    if (!instance.Acquire()) {
        std::printf("kept out%s\n", instance.Raised() ? " raised" : "");
        return 3;
    }
    std::printf("running %s\n", qPrintable(instance.ServerName()));
    std::fflush(stdout);
    QObject::connect(&instance, &TSingleInstance::ActivationRequested, [] {
        std::printf("activated\n");
        std::fflush(stdout);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
