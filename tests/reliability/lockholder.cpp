// Another program holding plan.dll: opens it, begins a transaction of the given kind and keeps it
// until its standard input closes, then rolls back.
//
//   lockholder <database> immediate|exclusive
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: lockholder <database> immediate|exclusive\n");
        return 2;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "lockholder: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    const char *begin =
        std::strcmp(argv[2], "exclusive") == 0 ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
    char *error = nullptr;
    if (sqlite3_exec(db, begin, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "lockholder: %s\n", error ? error : "?");
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}
