#include "platform/GstPtr.h"
#include "platform/GstStartup.h"
#include "platform/OutputKeepAwake.h"
#include "platform/SoundServerKind.h"

#include <QTimer>

namespace {

// On PipeWire the stream asks for short blocks: PipeWire runs its whole output in blocks (its
// quantum) of the smallest latency a stream asks for, rounded down to a power of two, and a
// bell's stream starts only at the next block, so while held a bell starts within a block of
// its moment. pipewire-pulse takes about a third of the buffer as the latency (20 ms here):
// 512 samples at 48 kHz, 10.7 ms. Blocks of 256 made a busy machine drop blocks, bells with
// them. PulseAudio starts a stream at once: there the stream keeps pulsesink's own buffer.
constexpr gint64 PipeWireBufferTimeUs = 60000;
constexpr gint64 PipeWireLatencyTimeUs = 10000;
// The queue takes a bell over on its second, when the look-ahead lets go: the stream stays a
// little longer, so the output's blocks do not change under a bell that has just started.
constexpr int LingerMs = 2000;

// Silence from a live source into a pulsesink of its own: an uncorked stream keeps the sound
// server from suspending the output. Between holds the pipeline waits in READY (connected, no
// stream, no thread).
class TGstOutputKeepAwake final : public TOutputKeepAwake
{
public:
    TGstOutputKeepAwake()
    {
        FLinger.setSingleShot(true);
        FLinger.setInterval(LingerMs);
        QObject::connect(&FLinger, &QTimer::timeout, &FLinger, [this] {
            if (FPipeline)
                gst_element_set_state(FPipeline.get(), GST_STATE_READY);
        });
    }

    ~TGstOutputKeepAwake() override
    {
        if (FPipeline)
            gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
    }

    void Hold() override
    {
        if (FHeld)
            return;
        FHeld = true;
        if (FLinger.isActive()) {
            FLinger.stop(); // still playing
            return;
        }
        if (!Build())
            return;
        if (SoundServerIsPipeWire().value_or(false))
            g_object_set(FSink.get(), "buffer-time", PipeWireBufferTimeUs, "latency-time",
                         PipeWireLatencyTimeUs, nullptr);
        else
            g_object_set(FSink.get(), "buffer-time", FBufferTimeUs, "latency-time", FLatencyTimeUs,
                         nullptr);
        // A stream that fails (no server) leaves the bell as it would be without it.
        if (gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
    }

    void Release() override
    {
        if (!FHeld)
            return;
        FHeld = false;
        if (FPipeline)
            FLinger.start();
    }

    bool Held() const override { return FHeld; }

private:
    bool Build()
    {
        if (FPipeline)
            return true;
        if (!GstStartup::EnsureInit())
            return false;
        TGstPtr<GstElement> pipeline = GstMakeElement("pipeline", "keepawake");
        TGstPtr<GstElement> source = GstMakeElement("audiotestsrc");
        TGstPtr<GstElement> sink = GstMakeElement("pulsesink");
        if (!pipeline || !source || !sink)
            return false;
        // A tenth of a second per buffer: few wake-ups while held, and no sound ever.
        g_object_set(source.get(), "wave", 4 /* silence */, "is-live", TRUE, "samplesperbuffer",
                     4410, nullptr);
        g_object_set(sink.get(), "client-name", "quelmChimedeck keep-awake", nullptr);
        g_object_get(sink.get(), "buffer-time", &FBufferTimeUs, "latency-time", &FLatencyTimeUs,
                     nullptr);
        // The bin takes a reference of its own to each.
        gst_bin_add_many(GST_BIN(pipeline.get()), source.get(), sink.get(), nullptr);
        if (!gst_element_link(source.get(), sink.get()))
            return false;
        FPipeline = std::move(pipeline);
        FSink = std::move(sink);
        return true;
    }

    TGstPtr<GstElement> FPipeline;
    TGstPtr<GstElement> FSink;
    // pulsesink's own buffer, for PulseAudio.
    gint64 FBufferTimeUs = 0;
    gint64 FLatencyTimeUs = 0;
    bool FHeld = false;
    QTimer FLinger;
};

} // namespace

std::unique_ptr<TOutputKeepAwake> CreateOutputKeepAwake()
{
    return std::make_unique<TGstOutputKeepAwake>();
}
