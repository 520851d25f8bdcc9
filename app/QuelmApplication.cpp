#include "app/QuelmApplication.h"

#include "GHelper/Dialogs.h"
#include "GHelper/Sqlite/DatabaseError.h"
#include "app/MessageBoxDialogs.h"
#include "app/ufrmMain.h"

#include <exception>

TQuelmApplication::TQuelmApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("quelmChimedeck"));
    setApplicationDisplayName(QStringLiteral("Quelm定时播放音乐软件 V1.2"));
}

bool TQuelmApplication::notify(QObject *receiver, QEvent *event)
{
    // No exception may cross the event loop: the handler that raised it is abandoned,
    // the operator sees the message, and the program goes on.
    try {
        return QApplication::notify(receiver, event);
    } catch (const DatabaseError &e) {
        ShowError(e.Message());
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("未知错误"));
    }
    return false;
}

int TQuelmApplication::Run()
{
    static TMessageBoxDialogs boxes;
    SetDialogs(&boxes);

    TfrmMain frmMain;
    frmMain.CreateOtherWindows();
    frmMain.showMaximized();
    return exec();
}
