#pragma once

#include "platform/Autorun.h"

#include <QStringList>

// Records every call ("write <name> <path>", "delete <name>") and answers with WriteResult.
class FakeAutorun final : public TAutorun
{
public:
    bool WriteCurrentUserString(const QString &valueName, const QString &executablePath) override
    {
        Calls << QStringLiteral("write %1 %2").arg(valueName, executablePath);
        return WriteResult;
    }
    bool DeleteCurrentUserValue(const QString &valueName) override
    {
        Calls << QStringLiteral("delete %1").arg(valueName);
        return true;
    }

    bool WriteResult = true;
    QStringList Calls;
};
