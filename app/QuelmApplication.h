#pragma once

#include <QApplication>

class TfrmMain;
class TSingleInstance;

// The application object: the guard that keeps any error of a handler from ending the
// program, and the start-up sequence.
class TQuelmApplication : public QApplication
{
    Q_OBJECT

public:
    // Settings of the process that must precede the application object.
    static void PrepareProcess();

    // A start without a display (cron, ssh): the single copy is still decided, without any
    // window. A copy already running is asked to come forward and the exit code is 0, as for
    // any second start; otherwise the reason is printed and the exit code is 1.
    static int RunWithoutDisplay(int &argc, char **argv, const QString &why);
    // While the application object is made: a display Qt cannot reach ends the process with a
    // message and exit code 1 instead of an abort and a core dump.
    static void GuardDisplayFailure(bool on);

    TQuelmApplication(int &argc, char **argv);
    // Creates the windows, runs the message loop, returns the exit code.
    int Run();

    bool notify(QObject *receiver, QEvent *event) override;

    // The program's name, launcher and icon as the desktop sees them.
    static void SetIdentity();

private:
    // Prints why a start steps back, where whoever started it can see it.
    static void SayKeptOut(const TSingleInstance &instance);
    // QUELM_REPORT_SHOWN=1 prints a line when the window is up and one when its lists are in;
    // =exit also quits once both are printed.
    void ReportShown(TfrmMain &window);
};
