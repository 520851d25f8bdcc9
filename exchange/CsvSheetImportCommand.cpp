/*
 * Stores the rows of a read CSV sheet and reports the result in one message box. StoreSheet
 * rejects a failed read at once; otherwise it hands store() to StoreAsJob and shares an Outcome
 * with the finishing callback. Report then takes the first matching case: stored rows unreadable,
 * rows refused, database failure, or else a summary after reload(). Every path ends in Done, which
 * is true only when rows were imported.
 */
#include "exchange/CsvSheetImportCommand.h"

#include "GHelper/Dialogs.h"

#include <QStringList>

#include <memory>

TCsvSheetImportCommand::TCsvSheetImportCommand(TTexts texts, TSheetTexts sheetTexts,
                                               QObject *parent)
    : TFileImportCommand(std::move(texts), parent)
    , FSheetTexts(std::move(sheetTexts))
{}

void TCsvSheetImportCommand::StoreSheet(const QString &path, const CsvSheet::ReadOutcome &read,
                                        TStore store, std::function<void()> reload)
{
    if (read.Status != CsvSheet::ReadStatus::Ok)
        return Fail(CsvSheet::FailureText(path, read.Status, read.Error));
    // Ten thousand rows take a few hundred milliseconds to compare and write: not on this
    // thread, where the bells are timed.
    struct Outcome
    {
        CsvSheet::StoreResult Stored;
        // Only a store() that succeeds clears this text, so a job whose store() never completes is
        // reported as a failure rather than as zero imports.
        QString ReadError = QStringLiteral("导入中断。"); // the stored rows could not be read
    };
    // Shared because the worker lambda writes it and the finishing lambda reads it after
    // StoreAsJob has returned.
    auto outcome = std::make_shared<Outcome>();
    const QString busy = StoreAsJob(
        path,
        [outcome, store = std::move(store)] {
            DbValue<CsvSheet::StoreResult> stored = store();
            if (stored) {
                outcome->Stored = *stored;
                outcome->ReadError.clear();
            } else {
                outcome->ReadError = stored.Error();
            }
        },
        [this, path, read, outcome, reload = std::move(reload)](bool stopped) {
            if (stopped) // the program ends: nothing to show
                return Done(outcome->Stored.Imported > 0);
            Report(path, read, outcome->Stored, outcome->ReadError, reload);
        });
    // A non-empty return means the job did not start; nothing was stored.
    if (!busy.isEmpty())
        Fail(busy);
}

void TCsvSheetImportCommand::Fail(const QString &message)
{
    ShowError(message + QLatin1Char('\r') + FSheetTexts.NothingImported);
    Done(false);
}

void TCsvSheetImportCommand::Report(const QString &path, const CsvSheet::ReadOutcome &read,
                                    const CsvSheet::StoreResult &stored, const QString &readError,
                                    const std::function<void()> &reload)
{
    if (!readError.isEmpty())
        return Fail(FSheetTexts.StoredUnreadable.arg(readError));
    if (!stored.Refused.isEmpty()) {
        // RefusalsText already receives NothingImported, so Fail, which would append it again, is
        // not used.
        ShowError(CsvSheet::RefusalsText(path, stored.Refused, FSheetTexts.NothingImported));
        Done(false);
        return;
    }
    if (!stored.Db)
        return Fail(FSheetTexts.StoreFailed.arg(stored.Db.Error));
    // Without new rows the list is unchanged, so reloading is skipped.
    if (stored.Imported > 0)
        reload();
    QStringList summary{FSheetTexts.Summary.arg(stored.Imported).arg(stored.Skipped)};
    if (read.ReadAsGb18030)
        summary << QStringLiteral("文件不是 UTF-8 编码，已按 GB18030（GBK）编码读取。");
    if (!read.Ignored.isEmpty())
        summary << QStringLiteral("以下列没有读取：%1。").arg(read.Ignored.join(QChar(u'、')));
    ShowInfo(summary.join(QLatin1Char('\r')));
    Done(stored.Imported > 0);
}
