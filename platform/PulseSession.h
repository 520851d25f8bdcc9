#pragma once

#include <QDeadlineTimer>

#include <pulse/pulseaudio.h>

// One short conversation with the sound server (PulseAudio, or PipeWire's pulse server) on a
// private main loop, all within one deadline: a missing or stuck server costs the caller at
// most that long and never hangs it. Never starts a server (no autospawn).
class TPulseSession
{
public:
    enum class TConnect { Ready, NoServer, NoAnswer };

    explicit TPulseSession(int timeoutMs);
    ~TPulseSession();
    TPulseSession(const TPulseSession &) = delete;
    TPulseSession &operator=(const TPulseSession &) = delete;

    TConnect Connect();
    // Runs the loop until the operation has finished; false on timeout or a lost server.
    bool Finish(pa_operation *op);

    pa_context *Context() const { return FContext; }

private:
    template <class Done> bool RunUntil(Done done);

    QDeadlineTimer FDeadline;
    pa_mainloop *FLoop = nullptr;
    pa_context *FContext = nullptr;
};
