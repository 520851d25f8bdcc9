// Another program holding plan.dll (common/HeldLock.h in a process of its own): takes the lock
// of the given kind and keeps it until its standard input closes, or for the given milliseconds,
// then rolls back.
//
//   lockholder <database> immediate|exclusive|read [milliseconds]
#include "common/HeldLock.h"

#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    const std::optional<HeldLock::Kind> kind =
        argc < 3 ? std::nullopt : HeldLock::FromName(QByteArray(argv[2]));
    if (!kind) {
        std::fprintf(stderr, "usage: lockholder <database> immediate|exclusive|read [ms]\n");
        return 2;
    }
    HeldLock lock(QString::fromLocal8Bit(argv[1]));
    if (!lock.Take(*kind)) {
        std::fprintf(stderr, "lockholder: %s\n", qPrintable(lock.Error()));
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    const int holdMs = argc > 3 ? std::atoi(argv[3]) : -1;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    char buffer[64];
    while (poll(&in, 1, holdMs) > 0 && read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    lock.Release();
    return 0;
}
