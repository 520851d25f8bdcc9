#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>
#include <optional>

// Sets an environment variable for the lifetime of the object, then puts back what was there
// (or removes it again).
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : FName(name)
        , FOld(qgetenv(name))
        , FHadOld(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (FHadOld)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *FName;
    QByteArray FOld;
    bool FHadOld;
};

// The process's time zone (TZ) for the lifetime of the object, told to the C library at once
// and again when it is put back.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const QByteArray &zone)
        : FEnv(std::in_place, "TZ", zone)
    {
        tzset();
    }
    ~ScopedTimeZone()
    {
        FEnv.reset();
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    std::optional<ScopedEnv> FEnv;
};
