#pragma once

#include "platform/PowerCommand.h"

#include <QStringList>

// Records what would have run: "shutdown", "restart" or "abort" per call, and answers each
// from the event loop as a system would: accepted, or refused with RefuseWith when it is set.
class FakePowerCommand final : public TPowerCommand
{
public:
    void Run(TPowerAction action) override
    {
        switch (action) {
        case TPowerAction::Shutdown:
            Runs << QStringLiteral("shutdown");
            break;
        case TPowerAction::Restart:
            Runs << QStringLiteral("restart");
            break;
        case TPowerAction::Abort:
            Runs << QStringLiteral("abort");
            break;
        }
        const QString refusal = RefuseWith;
        QMetaObject::invokeMethod(
            this, [this, action, refusal] { emit Answered(action, refusal.isEmpty(), refusal); },
            Qt::QueuedConnection);
    }

    QStringList Runs;
    // Empty: every request is accepted.
    QString RefuseWith;
};
