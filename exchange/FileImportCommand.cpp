/*
 * The shared shape of the import commands. Start asks for a file, takes the subclass's reader on
 * the owner's thread and runs it on a std::thread with FStop as its stop flag. The step the reader
 * returns is queued back to the owner's thread, with this as its context. The subclass ends the
 * run with Done, which clears FReading and emits Finished. StoreAsJob passes a store on to the one
 * database job and guards its report with a QPointer.
 */
#include "exchange/FileImportCommand.h"

#include "GHelper/Dialogs.h"
#include "exchange/DatabaseJob.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <utility>

TFileImportCommand::TFileImportCommand(TTexts texts, QObject *parent)
    : QObject(parent)
    , FTexts(std::move(texts))
{}

TFileImportCommand::~TFileImportCommand()
{
    // Set before the join, so a running read can see it and return early.
    FStop = true;
    if (FWorker.joinable())
        FWorker.join();
}

bool TFileImportCommand::Start()
{
    if (FReading) {
        ShowError(FTexts.Busy);
        return false;
    }
    const QString path = Dialogs().ChooseOpenFile(FTexts.Title, FTexts.Filter);
    if (path.isEmpty())
        return false;
    // Assigning to a std::thread that is still joinable terminates the program, so the previous
    // thread is joined first.
    if (FWorker.joinable())
        FWorker.join(); // the last read, finished already
    FReading = true;
    FStop = false;
    // Reader(path) is called here, on the owner's thread, before the thread starts; FStop was
    // lowered just above, so a new read does not start stopped.
    FWorker = std::thread([this, read = Reader(path)] {
        TStep next = read(&FStop);
        // Back on the owner's thread; dropped with the command if it is gone by then.
        QMetaObject::invokeMethod(this, std::move(next), Qt::QueuedConnection);
    });
    return true;
}

void TFileImportCommand::Done(bool imported)
{
    FReading = false;
    emit Finished(imported);
}

QString TFileImportCommand::StoreAsJob(const QString &path, std::function<void()> store,
                                       std::function<void(bool stopped)> report)
{
    // The job may end after this command is deleted; report then does not run.
    QPointer<TFileImportCommand> self(this);
    const bool started = TDatabaseJob::Instance().Start(
        QStringLiteral("正在导入“%1”……").arg(QFileInfo(path).fileName()), std::move(store),
        [self, report = std::move(report)](bool stopped) {
            if (self)
                report(stopped);
        });
    if (started)
        return {};
    // A backup, a restore or another list's import.
    QString busy = TDatabaseJob::Instance().Activity();
    // The activity text loses its ellipsis so that it reads inside the parentheses of the message.
    busy.remove(QStringLiteral("……"));
    return QStringLiteral("数据库正忙（%1），请等它完成后再试。").arg(busy);
}
