#pragma once

#include "platform/OutputKeepAwake.h"

// Counts the holds: which moments the output was kept awake for.
class FakeOutputKeepAwake final : public TOutputKeepAwake
{
public:
    void Hold() override
    {
        if (!FHeld)
            ++Holds;
        FHeld = true;
    }
    void Release() override { FHeld = false; }
    bool Held() const override { return FHeld; }

    int Holds = 0;

private:
    bool FHeld = false;
};
