#pragma once

#include <QString>

#include <optional>
#include <sqlite3.h>
#include <type_traits>
#include <utility>

class ResultTable;

// What a statement did: nothing is shown to anyone here; the caller decides whether the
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
    bool Busy() const { return Code == SQLITE_BUSY || Code == SQLITE_LOCKED; }
};

// A query's value, or the failure that kept it from being read (a small std::expected).
template <typename T> class [[nodiscard]] DbValue
{
public:
    DbValue(T value)
        : FResult(DbResult::Success())
        , FValue(std::move(value))
    {}
    // result must be a failure.
    DbValue(DbResult result)
        : FResult(std::move(result))
    {
        FResult.Ok = false;
    }

    bool Ok() const { return FValue.has_value(); }
    // Not for a bool value: "if (NameExists(...))" would ask whether the query ran.
    explicit operator bool() const requires(!std::is_same_v<T, bool>) { return Ok(); }
    // The failure, or DbResult::Success(); an operator's command passes it to ShownIfFailed.
    const DbResult &Result() const { return FResult; }
    const QString &Error() const { return FResult.Error; }
    bool Busy() const { return FResult.Busy(); }

    // Only when Ok().
    T &Value() & { return *FValue; }
    const T &Value() const & { return *FValue; }
    T &&Value() && { return std::move(*FValue); }
    T &operator*() & { return *FValue; }
    const T &operator*() const & { return *FValue; }
    T *operator->() { return &*FValue; }
    const T *operator->() const { return &*FValue; }
    T ValueOr(T fallback) const { return FValue ? *FValue : std::move(fallback); }

private:
    DbResult FResult;
    std::optional<T> FValue;
};

// Every row of a query, read before the file was closed, or why they could not be read.
using DbRows = DbValue<ResultTable>;
