#include "platform/GstStartup.h"

#include "platform/GstPtr.h"
#include "platform/SoundServerKind.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <atomic>
#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcStartup, "quelm.media", QtInfoMsg)

// Only MPEG-1/2 audio decoders other than ours are put out of playbin's reach: a decoder of
// rank NONE is never autoplugged. Without our decoder nothing changes, so a machine that lacks
// it still plays through whatever it has (and says so in the log).
void ChooseMp3Decoder()
{
    TGstPtr<GstElementFactory> chosen(gst_element_factory_find(GstStartup::Mp3Decoder));
    if (!chosen) {
        qWarning("GStreamer: %s is not installed (gstreamer1.0-plugins-good); MP3 files play "
                 "through another decoder, if any",
                 GstStartup::Mp3Decoder);
        return;
    }
    TGstPtr<GList> decoders(gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO, GST_RANK_NONE));
    TGstPtr<GstCaps> mpegAudio(gst_caps_from_string("audio/mpeg, mpegversion=(int)1"));
    TGstPtr<GList> others(
        gst_element_factory_list_filter(decoders.get(), mpegAudio.get(), GST_PAD_SINK, FALSE));
    for (GList *l = others.get(); l; l = l->next)
        if (l->data != chosen.get())
            gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(l->data), GST_RANK_NONE);
    gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(chosen.get()), GST_RANK_PRIMARY + 1);
}

// A pulsesink kept in READY holds the process's connection to the sound server; every
// pipeline after it starts warm. At exit it is shut down before it goes.
struct TWarmOutput
{
    TGstPtr<GstElement> Sink;
    ~TWarmOutput()
    {
        if (Sink)
            gst_element_set_state(Sink.get(), GST_STATE_NULL);
    }
};

TGstPtr<GstElement> &WarmOutput()
{
    static TWarmOutput output;
    return output.Sink;
}

// Makes one element and drops it: its plugin is loaded and its class set up.
void Touch(const char *factory)
{
    if (!GstMakeElement(factory))
        qWarning("GStreamer: %s is not installed", factory);
}

// Loads and sets up once what opening an MP3 takes, so the first file opens as quickly as the
// later ones (cold, on a busy PC, it took ten times as long). Named one by one: the element
// playbin builds for an MP3 and the type finders that recognise one, nothing that a list
// walk might add.
void LoadMp3Chain()
{
    for (const char *factory :
         {"playbin", "uridecodebin", "decodebin", "filesrc", "typefind", "queue", "id3demux",
          GstStartup::Mp3Parser, GstStartup::Mp3Decoder, "audioconvert", "audioresample"})
        Touch(factory);
    // Every type finder of an MP3 lives in one plugin; loading one loads them all.
    if (TGstPtr<GstPluginFeature> finder{gst_registry_find_feature(gst_registry_get(), "audio/mpeg",
                                                                   GST_TYPE_TYPE_FIND_FACTORY)})
        TGstPtr<GstPluginFeature> loaded(gst_plugin_feature_load(finder.get()));
}

// Half a 512-sample block at 48 kHz (OutputKeepAwake) and about 3 ms of the server's own start:
// on PipeWire 0.3.65 a timed stream's first sound came 4–24 ms after its moment, about 12 ms at
// the median (as heard at the output's monitor); with this lead −4 to +21 ms, +5 at the median.
constexpr qint64 PipeWireStartLeadUs = 8000;

std::atomic<qint64> StartLeadUs{0};

void LearnServer()
{
    const std::optional<bool> pipewire = SoundServerIsPipeWire();
    if (!pipewire)
        return;
    StartLeadUs = *pipewire ? PipeWireStartLeadUs : 0;
    qCDebug(lcStartup, "sound server: %s", *pipewire ? "PipeWire" : "PulseAudio");
}

} // namespace

bool GstStartup::EnsureInit()
{
    static const bool started = [] {
        TGstPtr<GError> error;
        GError *raw = nullptr;
        if (!gst_init_check(nullptr, nullptr, &raw)) {
            error.reset(raw);
            qWarning("GStreamer: %s", error ? error->message : "cannot initialise");
            return false;
        }
        ChooseMp3Decoder();
        return true;
    }();
    return started;
}

void GstStartup::WarmUp()
{
    if (!EnsureInit())
        return;
    TGstPtr<GstElement> &output = WarmOutput();
    if (!output) {
        output = GstMakeElement("pulsesink", "quelm-warm-output");
        if (!output)
            return;
        QElapsedTimer took;
        took.start();
        LoadMp3Chain();
        qCDebug(lcStartup, "decoder loaded in %lld ms", qint64(took.elapsed()));
    }
    GstState state = GST_STATE_NULL;
    gst_element_get_state(output.get(), &state, nullptr, 0);
    if (state == GST_STATE_READY)
        return;
    if (gst_element_set_state(output.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
        gst_element_set_state(output.get(), GST_STATE_NULL); // no server now; tried again later
    else
        LearnServer(); // a server came back may be another kind
}

bool GstStartup::WarmedUp()
{
    return WarmOutput() != nullptr;
}

void GstStartup::CoolDown()
{
    if (TGstPtr<GstElement> &output = WarmOutput())
        gst_element_set_state(output.get(), GST_STATE_NULL);
}

qint64 GstStartup::OutputStartLeadUs()
{
    return StartLeadUs;
}
