#pragma once

#include "GHelper/Sqlite/DbResult.h"
#include "exchange/CsvSheet.h"
#include "exchange/FileImportCommand.h"

#include <QString>

#include <functional>

// What the CSV imports (plans, the calendar) do once a file is read: its rows are compared and
// stored as a database job (TDatabaseJob: off the window's thread, where the bells are timed,
// and no backup or restore meanwhile), the list is reloaded here, and one box tells how it
// went: the rows imported and the duplicates skipped, or the first rows refused with their
// reasons, or why nothing could be stored.
class TCsvSheetImportCommand : public TFileImportCommand
{
    Q_OBJECT

protected:
    // The import's own words.
    struct TSheetTexts
    {
        QString NothingImported;  // "未导入任何计划。"
        QString StoredUnreadable; // "无法读取已有的计划：%1"
        QString StoreFailed;      // "导入计划失败：%1"
        QString Summary;          // "已导入 %1 个计划，跳过 %2 个重复的计划。"
    };
    TCsvSheetImportCommand(TTexts texts, TSheetTexts sheetTexts, QObject *parent);

    // After a read: store() runs as a database job, then reload() (when rows were added) and
    // the box, here. A read that gave no rows is said at once.
    using TStore = std::function<DbValue<CsvSheet::StoreResult>()>;
    void StoreSheet(const QString &path, const CsvSheet::ReadOutcome &read, TStore store,
                    std::function<void()> reload);

private:
    void Report(const QString &path, const CsvSheet::ReadOutcome &read,
                const CsvSheet::StoreResult &stored, const QString &readError,
                const std::function<void()> &reload);
    void Fail(const QString &message);

    TSheetTexts FSheetTexts;
};
