#include "app/QuelmApplication.h"

#include "GHelper/AppFilePath.h"
#include "GHelper/Dialogs.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "app/MessageBoxDialogs.h"
#include "app/QtTranslations.h"
#include "app/ufrmMain.h"
#include "platform/SingleInstance.h"
#include "schedule/Scheduler.h"

#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>

void TQuelmApplication::PrepareProcess()
{
    // On X11, repainting the clock each second through shared memory makes the connection wait
    // for the server before every paint: a round trip that wakes two threads each second. The
    // few small images of a tick go as fast over the socket. The user's own choice stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

TQuelmApplication::TQuelmApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    SetIdentity();
    InstallQtTranslations();
}

void TQuelmApplication::SetIdentity()
{
    setApplicationName(QStringLiteral("quelmChimedeck"));
    // No display name: on X11 and Wayland Qt would append it to every window's title.
    // Ties the windows to the installed launcher (Wayland's app id, the taskbar's icon).
    setDesktopFileName(QStringLiteral("org.quelm.chimedeck"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("quelmChimedeck"),
                                   QIcon(QStringLiteral(":/icons/quelmChimedeck.png"))));
}

bool TQuelmApplication::notify(QObject *receiver, QEvent *event)
{
    // Handlers report their own failures; an exception that still gets here is a fault of the
    // program. It goes no further than this: the handler is abandoned and logged, and the
    // program goes on without a box (a bell must never wait for someone to close it).
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        qCritical("Unhandled exception in an event handler: %s", e.what());
    } catch (...) {
        qCritical("Unhandled exception in an event handler");
    }
    return false;
}

void TQuelmApplication::SayKeptOut(const TSingleInstance &instance)
{
    // Said where whoever started it (a script, autorun, a terminal) can see it.
    const QString said = instance.Raised()
                             ? QStringLiteral("quelmChimedeck 已在运行（%1），已将其窗口提到前面。")
                             : QStringLiteral("quelmChimedeck 已在运行（%1）。");
    std::fprintf(stderr, "%s\n",
                 said.arg(QDir::toNativeSeparators(instance.Folder())).toLocal8Bit().constData());
}

int TQuelmApplication::RunWithoutDisplay(int &argc, char **argv, const QString &why)
{
    QCoreApplication app(argc, argv);
    SetAppFolder(ChooseDataFolder(QCoreApplication::applicationDirPath()));
    TSingleInstance instance(AppFolder());
    if (!instance.Acquire()) {
        SayKeptOut(instance);
        return 0;
    }
    std::fprintf(stderr, "%s\n",
                 QStringLiteral("quelmChimedeck 无法启动：%1。请在桌面会话中启动它。")
                     .arg(why)
                     .toLocal8Bit()
                     .constData());
    return 1;
}

namespace {

QtMessageHandler previousHandler = nullptr;

void displayFailure(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    previousHandler(type, context, text);
    if (type != QtFatalMsg)
        return;
    std::fprintf(
        stderr, "%s\n",
        QStringLiteral("quelmChimedeck 无法启动：无法连接到图形显示。").toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

void TQuelmApplication::GuardDisplayFailure(bool on)
{
    // Without a handler of its own Qt hands back its default one.
    if (on)
        previousHandler = qInstallMessageHandler(displayFailure);
    else
        qInstallMessageHandler(previousHandler);
}

int TQuelmApplication::Run()
{
    static TMessageBoxDialogs boxes;
    SetDialogs(&boxes);

    // The one place the data folder is chosen; every path to plan.dll, Config.ini and the
    // lock is built from it.
    SetAppFolder(ChooseDataFolder(applicationDirPath()));
    TSingleInstance instance(AppFolder());
    if (!instance.Acquire()) {
        SayKeptOut(instance);
        return 0;
    }

    // A missing database is created with its tables, so the lists open empty, not broken.
    QString dbError;
    SqliteHelper::CreateDatabaseIfMissing(AppFilePath(SqliteHelper::DbFile), &dbError);

    TfrmMain frmMain(TMainServices::System());
    frmMain.CreateOtherWindows();
    connect(&instance, &TSingleInstance::ActivationRequested, &frmMain, [&frmMain] {
        if (frmMain.isMinimized())
            frmMain.showMaximized();
        frmMain.raise();
        frmMain.activateWindow();
    });
    frmMain.ShowAtStart();
    ReportShown(frmMain);
    if (!dbError.isEmpty())
        ShowError(dbError);
    return exec();
}

void TQuelmApplication::ReportShown(TfrmMain &window)
{
    // For the start-up benchmarks (bench/bench_app, bench/idle_wakeups): once the first events
    // after the show ran, and once the lists are in (read after the show), say so with the CPU
    // time used since the process started; "exit" also ends the program after both.
    const QString mode = qEnvironmentVariable("QUELM_REPORT_SHOWN");
    if (mode.isEmpty())
        return;
    auto said = std::make_shared<int>(0);
    const auto say = [this, mode, said](const char *what) {
        const long long cpuMs = static_cast<long long>(std::clock()) * 1000 / CLOCKS_PER_SEC;
        std::printf("quelmChimedeck: %s, %lld ms CPU\n", what, cpuMs);
        std::fflush(stdout);
        // exit(), not quit(): quit() would close the window, which asks first.
        if (++*said == 2 && mode == QLatin1String("exit"))
            exit(0);
    };
    QTimer::singleShot(0, this, [say] { say("window shown"); });
    if (window.Scheduler->Loaded())
        QTimer::singleShot(0, this, [say] { say("lists loaded"); });
    else
        connect(
            window.Scheduler, &TScheduler::ListsLoaded, this, [say] { say("lists loaded"); },
            Qt::SingleShotConnection);
}
