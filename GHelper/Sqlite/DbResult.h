#pragma once

#include <QString>

// What a change statement did: nothing is shown to anyone here; the caller decides whether the
// failure goes into a box (operator commands) or the status bar (the timed path).
struct DbResult
{
    bool Ok = false;
    int Code = 0;  // SQLite's primary result code of the failure; 0 when it did not get that far
    QString Error; // the message as the operator sees it
    // Rows the statement inserted, changed or deleted (sqlite3_changes); 0 when it failed.
    int Changes = 0;

    static DbResult Success() { return DbResult{true, 0, {}, 0}; }
    static DbResult Failure(int code, QString error)
    {
        return DbResult{false, code, std::move(error), 0};
    }
    explicit operator bool() const { return Ok; }
    // Another program holds the file: a later attempt may succeed.
    bool Busy() const { return Code == 5 || Code == 6; }
};
