#include "exchange/FileImportCommand.h"

#include "GHelper/Dialogs.h"

#include <QMetaObject>

#include <utility>

TFileImportCommand::TFileImportCommand(TTexts texts, QObject *parent)
    : QObject(parent)
    , FTexts(std::move(texts))
{}

TFileImportCommand::~TFileImportCommand()
{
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
    if (FWorker.joinable())
        FWorker.join(); // the last read, finished already
    FReading = true;
    FStop = false;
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
