// Another program holding plan.dll: opens it, begins a transaction of the given kind and keeps it
// until its standard input closes, or for the given milliseconds, then rolls back.
//
//   lockholder <database> immediate|exclusive|read [milliseconds]
//
// "read" is a backup tool or viewer reading: a transaction that has read a table keeps its
// shared lock, so nobody can commit a write until it ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sqlite3.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: lockholder <database> immediate|exclusive|read [ms]\n");
        return 2;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "lockholder: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    const char *begin = std::strcmp(argv[2], "exclusive") == 0 ? "BEGIN EXCLUSIVE"
                        : std::strcmp(argv[2], "immediate") == 0
                            ? "BEGIN IMMEDIATE"
                            : "BEGIN; SELECT count(*) FROM tb_Plan";
    char *error = nullptr;
    if (sqlite3_exec(db, begin, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "lockholder: %s\n", error ? error : "?");
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    const int holdMs = argc > 3 ? std::atoi(argv[3]) : -1;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    char buffer[64];
    while (poll(&in, 1, holdMs) > 0 && read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}
