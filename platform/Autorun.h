#pragma once

#include <QString>

#include <memory>

// The current user's logon entries: the program named valueName is started with the user's
// next logon while its entry exists. Named after the registry calls that do this on Windows.
class TAutorun
{
public:
    virtual ~TAutorun() = default;
    // Creates or replaces the entry that starts the executable at executablePath (absolute,
    // unquoted, no arguments). False when the entry could not be created.
    virtual bool WriteCurrentUserString(const QString &valueName,
                                        const QString &executablePath) = 0;
    // Removes the entry. True when no entry is left.
    virtual bool DeleteCurrentUserValue(const QString &valueName) = 0;
};

// This platform's logon entries.
std::unique_ptr<TAutorun> CreateSystemAutorun();
