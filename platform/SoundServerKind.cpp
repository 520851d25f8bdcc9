/*
 * Asks the pulse server that answers for its server name, and tells PipeWire from PulseAudio by
 * that name.
 */
#include "platform/SoundServerKind.h"

#include "platform/PulseSession.h"

#include <QByteArray>

std::optional<bool> SoundServerIsPipeWire(int timeoutMs)
{
    TPulseSession session(timeoutMs);
    if (session.Connect() != TPulseSession::TConnect::Ready)
        return std::nullopt;
    QByteArray name;
    const bool done = session.Finish(pa_context_get_server_info(
        session.Context(),
        [](pa_context *, const pa_server_info *info, void *data) {
            // A null reply or a null name leaves the name empty, which then reads as not PipeWire.
            if (info && info->server_name)
                *static_cast<QByteArray *>(data) = info->server_name;
        },
        &name));
    if (!done)
        return std::nullopt;
    // "PulseAudio (on PipeWire 0.3.65)"; PulseAudio itself says "pulseaudio".
    return name.contains("PipeWire");
}
