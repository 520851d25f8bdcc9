#pragma once

#include <memory>

// Keeps the sound output from going to sleep while a bell is about to sound: a sound server
// suspends an idle output, and waking it at the bell's second costs the bell its onset.
// Hold and Release may be called any number of times; only the state counts. What holds the
// output stays a moment after Release, so a bell that has just started is not disturbed.
class TOutputKeepAwake
{
public:
    virtual ~TOutputKeepAwake() = default;
    virtual void Hold() = 0;
    virtual void Release() = 0;
    virtual bool Held() const = 0;
};

// This platform's way: a stream of silence on the default output while held. Without a sound
// server it does nothing.
std::unique_ptr<TOutputKeepAwake> CreateOutputKeepAwake();
