#pragma once

#include <QObject>
#include <QString>

#include <memory>

// The operating system's timed shutdown and restart. Run asks at once and never waits for the
// system; its answer comes later, as Answered (also when the system cannot be reached at all).
class TPowerCommand : public QObject
{
    Q_OBJECT

public:
    enum class TPowerAction {
        Shutdown, // power off after a countdown of one minute, closing applications
        Restart,  // restart after a countdown of one minute
        Abort,    // cancel a pending shutdown or restart
    };
    Q_ENUM(TPowerAction)

    using QObject::QObject;
    virtual void Run(TPowerAction action) = 0;

signals:
    // The system's answer to one Run, once for each, never inside Run itself: accepted, or not
    // with the reason to show (refused, no logind, no system bus, no answer). An abort with
    // nothing pending is accepted.
    void Answered(TPowerCommand::TPowerAction action, bool accepted, const QString &reason);
};

// This platform's command.
std::unique_ptr<TPowerCommand> CreateSystemPowerCommand(QObject *parent = nullptr);
