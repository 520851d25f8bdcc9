#pragma once

#include "GHelper/Sqlite/DbResult.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <span>

// What every CSV import reads alike, before it looks at what a row means: the file (a regular
// one of bounded size), its encoding (UTF-8 or GB18030, TextDecode), the header row with its
// captions in any order, and each later row's cells by the field they fill.
//
// Row numbers are those a spreadsheet shows: the header is row 1, the first data row 2; a line
// break inside a quoted cell does not start a new row.
namespace CsvSheet {

// A file larger than this is refused unread: what a school keeps fits in a small fraction.
constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;
// A file of more rows is refused unread: a school's list holds a few hundred, and the window's
// thread reloads the list afterwards.
constexpr int MaxRowsPerFile = 10000;
// How many refused rows an import's box lists.
constexpr int ListedRefusals = 10;

struct Refusal
{
    int Row = 0;
    QString Reason;
    // "第 7 行：开始时间“8:60”不是有效时间"
    QString Text() const;
};

enum class ReadStatus {
    Ok,
    CannotOpen,  // not a regular file, too large, or unreadable; Error says why
    NotCsv,      // broken quoting or an unknown encoding; Error says why
    NoHeader,    // empty, or a needed column is missing; Error says why
    TooManyRows, // more than MaxRowsPerFile rows after the header
};

// A column an import knows: its caption as the export writes it (trimmed), the field it fills
// (-1: read by nobody and not mentioned), and whether a file must have it.
struct Column
{
    const char16_t *Caption;
    int Field;
    bool Needed;
};

// How the messages name what is read: "计划" (文件中有 12000 行计划) and the list whose export
// the file should be ("每周定时播放列表").
struct Names
{
    QString Rows;
    QString List;
};

struct Row
{
    int Number = 0;
    // By field, blanks around them taken off (U+3000 too); empty where the file has no column.
    QStringList Fields;
    // Why the row cannot be read at all (more cells than the header); empty otherwise.
    QString Fault;
};

struct Sheet
{
    ReadStatus Status = ReadStatus::NotCsv;
    QString Error;
    QList<Row> Rows;     // without rows a spreadsheet leaves blank
    QStringList Ignored; // captions of columns not read
    bool ReadAsGb18030 = false;
};

// The rows of the file by the columns given (fieldCount fields). A caption twice, or a needed
// one missing, is NoHeader.
Sheet Read(const QByteArray &bytes, std::span<const Column> columns, int fieldCount,
           const Names &names);

// The bytes of the file at path: a regular file (a named pipe would never end) of at most
// MaxFileBytes. nullopt with the reason in *error.
std::optional<QByteArray> ReadFile(const QString &path, QString *error);

// What an import's read hands back besides the rows it took: the file's verdict, the rows it
// refused and the columns it did not read. Each import's ReadResult adds its rows to it.
struct ReadOutcome
{
    ReadStatus Status = ReadStatus::NotCsv;
    QString Error;
    QList<Refusal> Refused; // every row that did not pass its checks, in file order
    QStringList Ignored;    // captions of columns not read
    bool ReadAsGb18030 = false;
};

// Walks the sheet's rows into out: a row the sheet could not split, or one that readRow refuses
// (a reason in *why), becomes a refusal; readRow keeps the others itself. A set `stop` ends the
// walk: false, and out then says the read was stopped (the caller drops what it kept).
bool ReadRows(const Sheet &sheet, ReadOutcome &out, const std::atomic_bool *stop,
              const std::function<void(const Row &row, QString *why)> &readRow);
// A read that gave nothing: the file could not be opened (or the read was stopped), why.
template <typename Result> Result Unread(const QString &why)
{
    Result result;
    result.Status = ReadStatus::CannotOpen;
    result.Error = why;
    return result;
}
// The read of the file at path, by read(bytes), or Unread with the reason it cannot be read.
template <typename Result>
Result ReadFileWith(const QString &path, const std::function<Result(const QByteArray &)> &read)
{
    QString error;
    const std::optional<QByteArray> bytes = ReadFile(path, &error);
    return bytes ? read(*bytes) : Unread<Result>(error);
}

// What storing an import's rows came to.
struct StoreResult
{
    int Imported = 0;
    int Skipped = 0;        // stored already, or an earlier row of the file
    QList<Refusal> Refused; // the read's refusals and the store's own, by row
    DbResult Db = DbResult::Success();
};
// The read's refusals and the store's together, by row.
QList<Refusal> ByRow(QList<Refusal> refused, const QList<Refusal> &more);

// The caption of the column that fills field; empty when none does.
QString CaptionOf(std::span<const Column> columns, int field);

// “text”, as the messages quote cells.
QString Quoted(const QString &text);

// The first line of an import's error box when the file gives no rows (Status not Ok).
QString FailureText(const QString &path, ReadStatus status, const QString &error);
// The error box of an import refused for its rows: how many, the first ListedRefusals of them,
// and that nothing was imported (nothingImported: "未导入任何计划。").
QString RefusalsText(const QString &path, const QList<Refusal> &refused,
                     const QString &nothingImported);

} // namespace CsvSheet
