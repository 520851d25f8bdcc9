#pragma once

#include "platform/ClockSync.h"

// Whether the clock follows network time, as a test sets it (not known at first).
class FakeClockSync final : public TClockSync
{
public:
    std::optional<bool> Synchronized() const override { return FSynchronized; }
    void Set(std::optional<bool> synchronized)
    {
        FSynchronized = synchronized;
        emit Changed();
    }

private:
    std::optional<bool> FSynchronized;
};
