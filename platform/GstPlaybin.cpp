#include "platform/GstPlaybin.h"

#include "platform/GstStartup.h"

#include <QUrl>

namespace {

// playbin's "flags" (GstPlayFlags). The playback plugin defines them and no header exports
// them; the values are the ones its documentation lists.
enum TPlayFlag : guint {
    PlayFlagVideo = 1u << 0,
    PlayFlagAudio = 1u << 1,
    PlayFlagText = 1u << 2,
    PlayFlagVis = 1u << 3,
    PlayFlagSoftVolume = 1u << 4,
    PlayFlagNativeAudio = 1u << 5,
    PlayFlagNativeVideo = 1u << 6,
    PlayFlagDownload = 1u << 7,
    PlayFlagBuffering = 1u << 8,
    PlayFlagDeinterlace = 1u << 9,
    PlayFlagSoftColorBalance = 1u << 10,
    PlayFlagForceFilters = 1u << 11,
    PlayFlagForceSwDecoders = 1u << 12,
};

void CollectFactories(GstElement *element, QStringList &names)
{
    if (GstElementFactory *factory = gst_element_get_factory(element)) // not a reference
        names << QString::fromUtf8(GST_OBJECT_NAME(factory));
    if (!GST_IS_BIN(element))
        return;
    QStringList inside;
    GstIterator *it = gst_bin_iterate_elements(GST_BIN(element));
    GValue item = G_VALUE_INIT;
    for (bool more = true; more;) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK:
            CollectFactories(GST_ELEMENT(g_value_get_object(&item)), inside);
            g_value_reset(&item);
            break;
        case GST_ITERATOR_RESYNC: // the bin changed meanwhile: from the start again
            gst_iterator_resync(it);
            inside.clear();
            break;
        default:
            more = false;
            break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    names << inside;
}

} // namespace

std::unique_ptr<TGstPlaybin> TGstPlaybin::Create(const QString &path, QObject *context,
                                                 TGstBusBridge::TDeliver deliver)
{
    TGstPtr<GstElement> pipeline = GstMakeElement("playbin");
    TGstPtr<GstElement> sink = GstMakeElement("pulsesink");
    if (!pipeline || !sink)
        return nullptr;
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    // Audio only: no video or subtitle branches are built for cover art or tags.
    g_object_set(pipeline.get(), "uri", uri.constData(), "audio-sink", sink.get(), "flags",
                 guint(PlayFlagAudio), nullptr);
    // The pre-rolled sample tells a file that decodes from one that only ends.
    g_object_set(sink.get(), "enable-last-sample", TRUE, nullptr);
    std::unique_ptr<TGstPlaybin> playbin(new TGstPlaybin(std::move(pipeline), std::move(sink)));
    playbin->FBridge = std::make_unique<TGstBusBridge>(
        playbin->FPipeline.get(), playbin->FSink.get(), context, std::move(deliver));
    return playbin;
}

TGstPlaybin::TGstPlaybin(TGstPtr<GstElement> pipeline, TGstPtr<GstElement> sink)
    : FPipeline(std::move(pipeline))
    , FSink(std::move(sink))
{}

TGstPlaybin::~TGstPlaybin()
{
    // NULL joins the streaming threads, so no bus message is posted after this.
    gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
    FBridge.reset();
}

bool TGstPlaybin::Preroll()
{
    return gst_element_set_state(FPipeline.get(), GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
}

void TGstPlaybin::Play()
{
    gst_element_set_state(FPipeline.get(), GST_STATE_PLAYING);
}

void TGstPlaybin::PlayAfter(qint64 delayMs)
{
    // The pipeline is told its base time instead of taking "now" when it starts.
    const TGstPtr<GstClock> clock(gst_pipeline_get_clock(GST_PIPELINE(FPipeline.get())));
    const GstClockTime now = gst_clock_get_time(clock.get());
    const qint64 delayUs = qMax<qint64>(0, delayMs * 1000 - GstStartup::OutputStartLeadUs());
    gst_element_set_start_time(FPipeline.get(), GST_CLOCK_TIME_NONE);
    gst_element_set_base_time(FPipeline.get(), now + GstClockTime(delayUs) * GST_USECOND);
    Play();
}

void TGstPlaybin::Pause()
{
    // With a start time set, the pipeline keeps its running time across the pause
    // (PlayAfter() cleared it).
    gst_element_set_start_time(FPipeline.get(), 0);
    gst_element_set_state(FPipeline.get(), GST_STATE_PAUSED);
}

void TGstPlaybin::Rewind()
{
    // Back to the start before the clock runs again, on a clock started afresh.
    gst_element_set_start_time(FPipeline.get(), 0);
    gst_element_seek_simple(FPipeline.get(), GST_FORMAT_TIME,
                            GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), 0);
}

qint64 TGstPlaybin::PositionMs() const
{
    gint64 position = 0;
    if (!gst_element_query_position(FPipeline.get(), GST_FORMAT_TIME, &position))
        return 0;
    return qMax<gint64>(0, position) / GST_MSECOND;
}

std::optional<qint64> TGstPlaybin::DurationMs() const
{
    gint64 duration = 0;
    if (!gst_element_query_duration(FPipeline.get(), GST_FORMAT_TIME, &duration) || duration <= 0)
        return std::nullopt;
    return duration / GST_MSECOND;
}

bool TGstPlaybin::HasPrerolledSample() const
{
    GstSample *sample = nullptr;
    g_object_get(FSink.get(), "last-sample", &sample, nullptr);
    return TGstPtr<GstSample>(sample) != nullptr;
}

QStringList TGstPlaybin::ElementFactories() const
{
    QStringList names;
    CollectFactories(FPipeline.get(), names);
    return names;
}
