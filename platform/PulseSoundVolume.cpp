#include "platform/PulseSoundVolume.h"

#include "platform/PulseSession.h"

#include <atomic>
#include <cmath>
#include <functional>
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

// Reads the default output device; empty reason on success.
QString ReadSink(TPulseSession &session, TSinkState &sink)
{
    // No autospawn: asking for the volume must never start a sound server.
    switch (session.Connect()) {
    case TPulseSession::TConnect::Ready:
        break;
    case TPulseSession::TConnect::NoServer:
        return QString::fromUtf8(NoServer);
    case TPulseSession::TConnect::NoAnswer:
        return QString::fromUtf8(NoAnswer);
    }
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

quint32 PackedVolume(const TSinkState &sink)
{
    const auto [left, right] = LeftRight(sink);
    return quint32(TPulseSoundVolume::FromPulse(left))
           | (quint32(TPulseSoundVolume::FromPulse(right)) << 16);
}

} // namespace

// One connection kept open on libpulse's threaded main loop, subscribed to sink and server
// events. Everything below but the constructor, Start and the destructor runs on the loop's
// thread, holding its lock; what it finds goes out through Changed and Lost, called there too.
class TPulseSoundVolume::TFollower
{
public:
    TFollower(std::optional<quint32> known, std::function<void(quint32)> changed,
              std::function<void()> lost)
        : FLast(known)
        , FChanged(std::move(changed))
        , FLost(std::move(lost))
    {}
    ~TFollower()
    {
        // The thread ends first (joined): no callback runs while the context goes.
        if (FLoop)
            pa_threaded_mainloop_stop(FLoop);
        if (FContext) {
            pa_context_disconnect(FContext);
            pa_context_unref(FContext);
        }
        if (FLoop)
            pa_threaded_mainloop_free(FLoop);
    }
    TFollower(const TFollower &) = delete;
    TFollower &operator=(const TFollower &) = delete;

    // False when the loop could not even be started; Lost follows when the server cannot be
    // reached.
    bool Start()
    {
        FLoop = pa_threaded_mainloop_new();
        if (!FLoop)
            return false;
        pa_threaded_mainloop_set_name(FLoop, "quelm-volume");
        FContext = pa_context_new(pa_threaded_mainloop_get_api(FLoop), "quelmChimedeck");
        if (!FContext)
            return false;
        pa_context_set_state_callback(FContext, &TFollower::OnState, this);
        pa_context_set_subscribe_callback(FContext, &TFollower::OnEvent, this);
        // No autospawn: following the volume must never start a sound server.
        if (pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        return pa_threaded_mainloop_start(FLoop) >= 0;
    }

    bool Ready() const { return FReady.load(); }

private:
    static void OnState(pa_context *context, void *data)
    {
        auto *self = static_cast<TFollower *>(data);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            const auto mask =
                pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER);
            if (pa_operation *op = pa_context_subscribe(context, mask, nullptr, nullptr))
                pa_operation_unref(op);
            // Where the volume stands as following begins.
            self->Read();
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
            self->Lose();
        }
    }

    static void OnEvent(pa_context *, pa_subscription_event_type_t event, uint32_t index,
                        void *data)
    {
        auto *self = static_cast<TFollower *>(data);
        const int facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const int type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        // A server change may name another default sink; a sink's change or removal matters
        // only for the default one (a new sink may become the default: a server event says so).
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER
            || (facility == PA_SUBSCRIPTION_EVENT_SINK && type != PA_SUBSCRIPTION_EVENT_NEW
                && index == self->FSink.Index))
            self->Read();
    }

    // Reads the default sink; events during a read are answered by one more read after it.
    void Read()
    {
        if (FReading) {
            FReadAgain = true;
            return;
        }
        FReading = true;
        FFound = false;
        pa_operation *op =
            pa_context_get_sink_info_by_name(FContext, "@DEFAULT_SINK@", &TFollower::OnSink, this);
        if (!op) {
            FReading = false;
            Lose();
            return;
        }
        pa_operation_unref(op);
    }

    static void OnSink(pa_context *, const pa_sink_info *info, int eol, void *data)
    {
        auto *self = static_cast<TFollower *>(data);
        if (eol == 0 && info) {
            self->FSink.Index = info->index;
            self->FSink.Volume = info->volume;
            self->FSink.Map = info->channel_map;
            self->FFound = info->volume.channels > 0;
            return;
        }
        // The end of the answer (eol > 0), or no such sink (eol < 0).
        self->FReading = false;
        if (!self->FFound) {
            self->Lose();
            return;
        }
        // The first read, with nothing known before, is where following begins: no change.
        const quint32 value = PackedVolume(self->FSink);
        const bool changed = self->FLast && *self->FLast != value;
        self->FLast = value;
        self->FReady = true;
        if (changed)
            self->FChanged(value);
        if (self->FReadAgain) {
            self->FReadAgain = false;
            self->Read();
        }
    }

    void Lose()
    {
        FReady = false;
        if (FLostSaid)
            return;
        FLostSaid = true;
        FLost();
    }

    pa_threaded_mainloop *FLoop = nullptr;
    pa_context *FContext = nullptr;
    TSinkState FSink;
    std::optional<quint32> FLast;
    std::function<void(quint32)> FChanged;
    std::function<void()> FLost;
    bool FReading = false;
    bool FReadAgain = false;
    bool FFound = false;
    bool FLostSaid = false;
    std::atomic<bool> FReady{false};
};

TPulseSoundVolume::TPulseSoundVolume(int timeoutMs, QObject *parent)
    : TSoundVolume(parent)
    , FTimeoutMs(timeoutMs)
{}

// The follower's thread ends before the object whose queue it posts to.
TPulseSoundVolume::~TPulseSoundVolume() = default;

void TPulseSoundVolume::Follow()
{
    if (FFollower)
        return;
    const quint64 generation = ++FGeneration;
    // Posted to this object's thread: the follower's thread never touches it otherwise.
    auto follower = std::make_unique<TFollower>(
        FLastRead,
        [this, generation](quint32 value) {
            QMetaObject::invokeMethod(
                this, [this, generation, value] { OnFollowed(generation, value); },
                Qt::QueuedConnection);
        },
        [this, generation] {
            QMetaObject::invokeMethod(
                this, [this, generation] { OnFollowLost(generation); }, Qt::QueuedConnection);
        });
    if (!follower->Start()) {
        QMetaObject::invokeMethod(
            this, [this, generation] { OnFollowLost(generation); }, Qt::QueuedConnection);
    }
    FFollower = std::move(follower);
}

bool TPulseSoundVolume::Following() const
{
    return FFollower && FFollower->Ready();
}

void TPulseSoundVolume::OnFollowed(quint64 generation, quint32 value)
{
    if (generation != FGeneration || !FFollower)
        return;
    FLastRead = value;
    emit Changed(value);
}

void TPulseSoundVolume::OnFollowLost(quint64 generation)
{
    if (generation != FGeneration || !FFollower)
        return;
    FFollower.reset();
    emit FollowLost();
}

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
    FLastRead = PackedVolume(sink);
    return *FLastRead;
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
