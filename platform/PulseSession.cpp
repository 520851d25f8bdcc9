/*
 * Runs short exchanges with the sound server on a private main loop, every wait bounded by the one
 * deadline set at construction. Connect comes first; Finish then drives each operation to its end.
 * RunUntil is the single loop both use, stopping when its condition holds, the deadline passes or
 * the context fails.
 */
#include "platform/PulseSession.h"

TPulseSession::TPulseSession(int timeoutMs)
    : FDeadline(timeoutMs)
{
    FLoop = pa_mainloop_new();
    if (FLoop)
        FContext = pa_context_new(pa_mainloop_get_api(FLoop), "quelmChimedeck");
}

TPulseSession::~TPulseSession()
{
    if (FContext) {
        pa_context_disconnect(FContext);
        pa_context_unref(FContext);
    }
    if (FLoop)
        pa_mainloop_free(FLoop);
}

TPulseSession::TConnect TPulseSession::Connect()
{
    if (!FContext || pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return TConnect::NoServer;
    const bool settled = RunUntil([this] {
        const pa_context_state_t s = pa_context_get_state(FContext);
        return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    if (pa_context_get_state(FContext) == PA_CONTEXT_READY)
        return TConnect::Ready;
    // Settled without READY means the context failed, so no server; unsettled means the deadline
    // ran out.
    return settled ? TConnect::NoServer : TConnect::NoAnswer;
}

bool TPulseSession::Finish(pa_operation *op)
{
    if (!op)
        return false;
    const bool done = RunUntil([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
    // Cancelled so its callback cannot fire later into the caller's data.
    if (!done)
        pa_operation_cancel(op);
    const bool ok = done && pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    return ok;
}

template <class Done> bool TPulseSession::RunUntil(Done done)
{
    while (!done()) {
        if (FDeadline.hasExpired())
            return false;
        // A failed context never progresses; the last check still honours a condition already met.
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(FContext)))
            return done();
        // Milliseconds left become the poll timeout in microseconds, at least 1 ms: 2000 ms left
        // gives 2,000,000.
        const int remainingUs = int(qMax<qint64>(1, FDeadline.remainingTime()) * 1000);
        if (pa_mainloop_prepare(FLoop, remainingUs) < 0 || pa_mainloop_poll(FLoop) < 0
            || pa_mainloop_dispatch(FLoop) < 0)
            return false;
    }
    return true;
}
