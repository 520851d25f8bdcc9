#include "app/ufrmMain.h"

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Quelm定时播放音乐软件 V1.2"));
}

void TfrmMain::CreateOtherWindows() {}
