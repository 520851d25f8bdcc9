#pragma once

#include "platform/PowerCommand.h"

#include <QStringList>

// Records what would have run: "shutdown", "restart" or "abort" per call.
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
    }

    QStringList Runs;
};
