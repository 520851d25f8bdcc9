#include "platform/PulseSoundVolume.h"

#include <QDeadlineTimer>

#include <cmath>
#include <optional>
#include <pulse/pulseaudio.h>

namespace {

const char *const NoServer = "未找到声音服务器，无法调整音量";
const char *const NoAnswer = "声音服务器没有响应，无法调整音量";
const char *const NoSink = "声音服务器没有输出设备，无法调整音量";
const char *const Refused = "声音服务器拒绝了音量设置";

struct TSinkState
{
    uint32_t Index = PA_INVALID_INDEX;
    pa_cvolume Volume{};
    pa_channel_map Map{};
};

// One short conversation with the server on a private main loop, all within one deadline.
class TPulseSession
{
public:
    explicit TPulseSession(int timeoutMs)
        : FDeadline(timeoutMs)
    {
        FLoop = pa_mainloop_new();
        if (FLoop)
            FContext = pa_context_new(pa_mainloop_get_api(FLoop), "quelmChimedeck");
    }
    ~TPulseSession()
    {
        if (FContext) {
            pa_context_disconnect(FContext);
            pa_context_unref(FContext);
        }
        if (FLoop)
            pa_mainloop_free(FLoop);
    }
    TPulseSession(const TPulseSession &) = delete;
    TPulseSession &operator=(const TPulseSession &) = delete;

    // Empty on success, else the reason to show.
    QString Connect()
    {
        // No autospawn: asking for the volume must never start a sound server.
        if (!FContext || pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return QString::fromUtf8(NoServer);
        const bool settled = RunUntil([this] {
            const pa_context_state_t s = pa_context_get_state(FContext);
            return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        });
        if (pa_context_get_state(FContext) == PA_CONTEXT_READY)
            return {};
        return QString::fromUtf8(settled ? NoServer : NoAnswer);
    }

    // Runs the loop until the operation has finished; false on timeout or a lost server.
    bool Finish(pa_operation *op)
    {
        if (!op)
            return false;
        const bool done =
            RunUntil([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
        if (!done)
            pa_operation_cancel(op);
        const bool ok = done && pa_operation_get_state(op) == PA_OPERATION_DONE;
        pa_operation_unref(op);
        return ok;
    }

    pa_context *Context() const { return FContext; }

private:
    template <class Done> bool RunUntil(Done done)
    {
        while (!done()) {
            if (FDeadline.hasExpired())
                return false;
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(FContext)))
                return done();
            const int remainingUs = int(qMax<qint64>(1, FDeadline.remainingTime()) * 1000);
            if (pa_mainloop_prepare(FLoop, remainingUs) < 0 || pa_mainloop_poll(FLoop) < 0
                || pa_mainloop_dispatch(FLoop) < 0)
                return false;
        }
        return true;
    }

    QDeadlineTimer FDeadline;
    pa_mainloop *FLoop = nullptr;
    pa_context *FContext = nullptr;
};

// Reads the default output device; empty reason on success.
QString ReadSink(TPulseSession &session, TSinkState &sink)
{
    if (QString reason = session.Connect(); !reason.isEmpty())
        return reason;
    struct TResult
    {
        TSinkState *Sink;
        bool Found = false;
    } result{&sink};
    pa_operation *op = pa_context_get_sink_info_by_name(
        session.Context(), "@DEFAULT_SINK@",
        [](pa_context *, const pa_sink_info *info, int eol, void *data) {
            auto *r = static_cast<TResult *>(data);
            if (eol || !info)
                return;
            r->Sink->Index = info->index;
            r->Sink->Volume = info->volume;
            r->Sink->Map = info->channel_map;
            r->Found = true;
        },
        &result);
    if (!session.Finish(op)) {
        return QString::fromUtf8(pa_context_get_state(session.Context()) == PA_CONTEXT_READY
                                     ? (result.Found ? NoAnswer : NoSink)
                                     : NoServer);
    }
    return result.Found && sink.Volume.channels > 0 ? QString() : QString::fromUtf8(NoSink);
}

bool IsLeft(pa_channel_position_t p)
{
    return p == PA_CHANNEL_POSITION_FRONT_LEFT || p == PA_CHANNEL_POSITION_REAR_LEFT
           || p == PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER || p == PA_CHANNEL_POSITION_SIDE_LEFT
           || p == PA_CHANNEL_POSITION_TOP_FRONT_LEFT || p == PA_CHANNEL_POSITION_TOP_REAR_LEFT;
}

bool IsRight(pa_channel_position_t p)
{
    return p == PA_CHANNEL_POSITION_FRONT_RIGHT || p == PA_CHANNEL_POSITION_REAR_RIGHT
           || p == PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER || p == PA_CHANNEL_POSITION_SIDE_RIGHT
           || p == PA_CHANNEL_POSITION_TOP_FRONT_RIGHT || p == PA_CHANNEL_POSITION_TOP_REAR_RIGHT;
}

int ChannelAt(const pa_channel_map &map, pa_channel_position_t position)
{
    for (int c = 0; c < map.channels; ++c) {
        if (map.map[c] == position)
            return c;
    }
    return -1;
}

// Left and right in server units. Without front-left and front-right (a mono device, say),
// each side is the loudest channel on that side, or the average of all when there is none.
std::pair<pa_volume_t, pa_volume_t> LeftRight(const TSinkState &sink)
{
    const int fl = ChannelAt(sink.Map, PA_CHANNEL_POSITION_FRONT_LEFT);
    const int fr = ChannelAt(sink.Map, PA_CHANNEL_POSITION_FRONT_RIGHT);
    if (fl >= 0 && fr >= 0)
        return {sink.Volume.values[fl], sink.Volume.values[fr]};
    std::optional<pa_volume_t> left, right;
    for (int c = 0; c < sink.Volume.channels && c < sink.Map.channels; ++c) {
        const pa_volume_t v = sink.Volume.values[c];
        if (IsLeft(sink.Map.map[c]))
            left = qMax(left.value_or(0), v);
        if (IsRight(sink.Map.map[c]))
            right = qMax(right.value_or(0), v);
    }
    const pa_volume_t avg = pa_cvolume_avg(&sink.Volume);
    return {left.value_or(avg), right.value_or(avg)};
}

} // namespace

TPulseSoundVolume::TPulseSoundVolume(int timeoutMs)
    : FTimeoutMs(timeoutMs)
{}

quint32 TPulseSoundVolume::ToPulse(quint16 level)
{
    return quint32(std::lround(double(level) * PA_VOLUME_NORM / 65535.0));
}

quint16 TPulseSoundVolume::FromPulse(quint32 volume)
{
    const long level = std::lround(double(volume) * 65535.0 / PA_VOLUME_NORM);
    return quint16(qBound(0L, level, 65535L));
}

bool TPulseSoundVolume::Available()
{
    TPulseSession session(FTimeoutMs);
    TSinkState sink;
    FReason = ReadSink(session, sink);
    return FReason.isEmpty();
}

QString TPulseSoundVolume::Reason() const
{
    return FReason;
}

quint32 TPulseSoundVolume::GetVolume()
{
    TPulseSession session(FTimeoutMs);
    TSinkState sink;
    FReason = ReadSink(session, sink);
    if (!FReason.isEmpty())
        return 0;
    const auto [left, right] = LeftRight(sink);
    return quint32(FromPulse(left)) | (quint32(FromPulse(right)) << 16);
}

bool TPulseSoundVolume::SetVolume(quint32 value)
{
    TPulseSession session(FTimeoutMs);
    TSinkState sink;
    FReason = ReadSink(session, sink);
    if (!FReason.isEmpty())
        return false;

    const pa_volume_t left = ToPulse(quint16(value & 0xFFFF));
    const pa_volume_t right = ToPulse(quint16(value >> 16));
    pa_cvolume volume = sink.Volume;
    const int fl = ChannelAt(sink.Map, PA_CHANNEL_POSITION_FRONT_LEFT);
    const int fr = ChannelAt(sink.Map, PA_CHANNEL_POSITION_FRONT_RIGHT);
    if (fl >= 0 && fr >= 0) {
        // Only the two front channels; centre, rear and the rest keep their levels.
        volume.values[fl] = left;
        volume.values[fr] = right;
    } else {
        const pa_volume_t avg = pa_volume_t((quint64(left) + right + 1) / 2);
        for (int c = 0; c < volume.channels && c < sink.Map.channels; ++c) {
            const pa_channel_position_t p = sink.Map.map[c];
            volume.values[c] = IsLeft(p) ? left : IsRight(p) ? right : avg;
        }
    }

    bool success = false;
    pa_operation *op = pa_context_set_sink_volume_by_index(
        session.Context(), sink.Index, &volume,
        [](pa_context *, int ok, void *data) { *static_cast<bool *>(data) = ok != 0; }, &success);
    if (!session.Finish(op)) {
        FReason = QString::fromUtf8(NoAnswer);
        return false;
    }
    if (!success) {
        FReason = QString::fromUtf8(Refused);
        return false;
    }
    return true;
}
