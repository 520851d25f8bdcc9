#pragma once

#include <QApplication>

class TfrmMain;

// The application object: the guard that keeps any error of a handler from ending the
// program, and the start-up sequence.
class TQuelmApplication : public QApplication
{
    Q_OBJECT

public:
    // Settings of the process that must precede the application object.
    static void PrepareProcess();

    TQuelmApplication(int &argc, char **argv);
    // Creates the windows, runs the message loop, returns the exit code.
    int Run();

    bool notify(QObject *receiver, QEvent *event) override;

    // The program's name, launcher and icon as the desktop sees them.
    static void SetIdentity();

private:
    // QUELM_REPORT_SHOWN=1 prints a line when the window is up and one when its lists are in;
    // =exit also quits once both are printed.
    void ReportShown(TfrmMain &window);
};
