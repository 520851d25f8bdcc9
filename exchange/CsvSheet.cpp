/*
 * Turns a file's bytes into a checked sheet, and a sheet into an import's outcome. Read decodes
 * the text, splits it with ReadCsv, maps the header's captions to fields, and reduces every later
 * row to those fields. ReadRows then passes each row to an import's own reader and collects the
 * refusals. ReadFile bounds the bytes given to Read, and the text helpers build the messages of an
 * import's box from the statuses and refusals.
 */
#include "exchange/CsvSheet.h"

#include "GHelper/TextDecode.h"
#include "GHelper/TextLimits.h"
#include "exchange/CsvRead.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace CsvSheet {

namespace {
// How much of a caption a message shows: a file may have any text there.
constexpr int kShownCaption = 40;
} // namespace

QString Refusal::Text() const
{
    return QStringLiteral("第 %1 行：%2").arg(Row).arg(Reason);
}

QString Quoted(const QString &text)
{
    return QStringLiteral("“%1”").arg(text);
}

Sheet Read(const QByteArray &bytes, std::span<const Column> columns, int fieldCount,
           const Names &names)
{
    Sheet sheet;
    const auto decoded = TextDecode::Decode(bytes);
    if (!decoded) {
        sheet.Status = ReadStatus::NotCsv;
        sheet.Error = QStringLiteral("文件既不是 UTF-8 编码，也不是 GB18030（GBK）编码。");
        return sheet;
    }
    sheet.ReadAsGb18030 = decoded->ReadAs == TextDecode::Encoding::Gb18030;
    // The decoded text goes back to UTF-8, so ReadCsv, which takes only UTF-8, reads a GB18030
    // file as well.
    const auto rows = CsvRead::ReadCsv(decoded->Text.toUtf8(), &sheet.Error);
    if (!rows) {
        sheet.Status = ReadStatus::NotCsv;
        return sheet;
    }
    // Only text with no characters (a BOM at most) gives no rows. A lone line break gives one row
    // of one empty cell, which then fails the needed-column check below.
    if (rows->isEmpty()) {
        sheet.Status = ReadStatus::NoHeader;
        sheet.Error = QStringLiteral("文件是空的。");
        return sheet;
    }

    // Which column of the file each field is in (-1: not there).
    QList<int> columnOf(fieldCount, -1);
    const QStringList &header = rows->constFirst();
    QSet<QString> seen;
    for (int col = 0; col < header.size(); ++col) {
        const QString caption = header[col].trimmed();
        // Blank captions are skipped, so the empty columns a spreadsheet may add never count as a
        // repeated caption.
        if (caption.isEmpty())
            continue;
        // Captions are compared after trimming, so " 计划名称" and "计划名称" are the same caption.
        if (seen.contains(caption)) {
            sheet.Status = ReadStatus::NoHeader;
            sheet.Error = QStringLiteral("标题行中%1列出现了两次。")
                              .arg(Quoted(TextLimits::Elided(caption, kShownCaption)));
            return sheet;
        }
        seen.insert(caption);
        const auto known = std::find_if(columns.begin(), columns.end(), [&](const Column &c) {
            return caption == QStringView(c.Caption);
        });
        // An unknown caption is listed for the summary. A known one with field -1 is neither
        // listed nor read.
        if (known == columns.end())
            sheet.Ignored << TextLimits::Elided(caption, kShownCaption);
        else if (known->Field >= 0)
            columnOf[known->Field] = col;
    }
    QStringList missing;
    // Only the columns in the span count. A caption dropped from it, as ReadPlans drops 作息方案 for
    // once-only plans, is neither needed nor read, and it lands in Ignored.
    for (const Column &c : columns)
        if (c.Needed && columnOf[c.Field] < 0)
            missing << Quoted(QString::fromUtf16(c.Caption));
    if (!missing.isEmpty()) {
        sheet.Status = ReadStatus::NoHeader;
        sheet.Error = QStringLiteral("第 1 行（标题行）中没有%1列，它不是%2导出的文件。")
                          .arg(missing.join(QChar(u'、')), names.List);
        return sheet;
    }
    // The header is not counted, and blank rows are, since they are dropped later. For example,
    // 10001 lines in all give 10000 rows, which pass.
    if (rows->size() - 1 > MaxRowsPerFile) {
        sheet.Status = ReadStatus::TooManyRows;
        sheet.Error = QStringLiteral("文件中有 %1 行%2，一次最多导入 %3 行。")
                          .arg(rows->size() - 1)
                          .arg(names.Rows)
                          .arg(MaxRowsPerFile);
        return sheet;
    }

    for (qsizetype i = 1; i < rows->size(); ++i) {
        const QStringList &cells = rows->at(i);
        // A row a spreadsheet leaves blank is no row.
        if (std::all_of(cells.cbegin(), cells.cend(),
                        [](const QString &c) { return c.trimmed().isEmpty(); }))
            continue;
        Row row;
        // i counts from the header at 0, so the first data row (i = 1) is numbered 2, as a
        // spreadsheet shows it.
        row.Number = int(i) + 1;
        // A row with more cells than the header is refused whole. A shorter row is read, with its
        // missing cells left empty.
        if (cells.size() > header.size()) {
            row.Fault = QStringLiteral("有 %1 个单元格，比标题行多 %2 个")
                            .arg(cells.size())
                            .arg(cells.size() - header.size());
        } else {
            // Names and paths lose the blanks around them as in the editors (U+3000 included).
            row.Fields.resize(fieldCount);
            // A field with no column, or whose column lies past this row's end, keeps the empty
            // string resize gave it.
            for (int f = 0; f < fieldCount; ++f)
                if (columnOf[f] >= 0 && columnOf[f] < cells.size())
                    row.Fields[f] = cells[columnOf[f]].trimmed();
        }
        sheet.Rows << row;
    }
    sheet.Status = ReadStatus::Ok;
    return sheet;
}

std::optional<QByteArray> ReadFile(const QString &path, QString *error)
{
    const auto failed = [error](const QString &why) -> std::optional<QByteArray> {
        *error = why;
        return std::nullopt;
    };
    // A named pipe or a device would block the read or never end; a folder is no file.
    const QFileInfo info(path);
    // Existence is checked before the kind, so a missing path and a folder or pipe get different
    // reasons.
    if (!info.exists())
        return failed(QStringLiteral("文件不存在。"));
    if (!info.isFile())
        return failed(QStringLiteral("它不是普通文件。"));
    const QString tooLarge = QStringLiteral("文件大于 %1 MB。").arg(MaxFileBytes / (1024 * 1024));
    if (info.size() > MaxFileBytes)
        return failed(tooLarge);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
    // The size is checked twice: first as reported, then on the read itself. The read asks for one
    // byte more than the bound, so a file that grew after the first check is still refused.
    QByteArray bytes = file.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes)
        return failed(tooLarge);
    return bytes;
}

bool ReadRows(const Sheet &sheet, ReadOutcome &out, const std::atomic_bool *stop,
              const std::function<void(const Row &row, QString *why)> &readRow)
{
    out.Status = sheet.Status;
    out.Error = sheet.Error;
    out.Ignored = sheet.Ignored;
    out.ReadAsGb18030 = sheet.ReadAsGb18030;
    // A sheet that failed still returns true, since its status and error are already in out. Only
    // a stop returns false.
    if (sheet.Status != ReadStatus::Ok)
        return true;
    for (const Row &row : sheet.Rows) {
        if (stop && stop->load()) {
            // The whole outcome is replaced, so refusals gathered before the stop are dropped with
            // it.
            out = Unread<ReadOutcome>(QStringLiteral("读取已中止。"));
            return false;
        }
        // A row that could not be split keeps its own fault, and readRow is never called for it.
        QString why = row.Fault;
        if (why.isEmpty())
            readRow(row, &why);
        if (!why.isEmpty())
            out.Refused << Refusal{row.Number, why};
    }
    return true;
}

QString CaptionOf(std::span<const Column> columns, int field)
{
    for (const Column &c : columns)
        if (c.Field == field)
            return QString::fromUtf16(c.Caption);
    return {};
}

QList<Refusal> ByRow(QList<Refusal> refused, const QList<Refusal> &more)
{
    refused += more;
    // The sort is stable, so the refusals of one row keep their order, the store's before the
    // read's. For example, store [7] with read [3, 7] gives 3, then 7 from the store, then 7 from
    // the read.
    std::stable_sort(refused.begin(), refused.end(),
                     [](const Refusal &a, const Refusal &b) { return a.Row < b.Row; });
    return refused;
}

QString FailureText(const QString &path, ReadStatus status, const QString &error)
{
    switch (status) {
    // Ok has no failure text and falls through to the empty return.
    case ReadStatus::Ok:
        break;
    case ReadStatus::CannotOpen:
        return QStringLiteral("无法读取文件“%1”：%2").arg(path, error);
    case ReadStatus::NotCsv:
        return QStringLiteral("“%1”不是可以导入的 CSV 文件：%2").arg(path, error);
    case ReadStatus::NoHeader:
    case ReadStatus::TooManyRows:
        return QStringLiteral("无法导入“%1”：%2").arg(path, error);
    }
    return {};
}

QString RefusalsText(const QString &path, const QList<Refusal> &refused,
                     const QString &nothingImported)
{
    QStringList lines{QStringLiteral("“%1”中有 %2 行不能导入。所有行都无误时才导入，%3")
                          // in one pass: a % in the path stays as it is
                          .arg(path, QString::number(refused.size()), nothingImported)};
    // For example, 13 refusals list the first 10, and then one line tells of the other 3.
    const int listed = std::min<int>(int(refused.size()), ListedRefusals);
    for (int i = 0; i < listed; ++i)
        lines << refused[i].Text();
    if (refused.size() > listed)
        lines << QStringLiteral("……另有 %1 行不能导入。").arg(refused.size() - listed);
    return lines.join(QLatin1Char('\r'));
}

} // namespace CsvSheet
