#include "platform/GstMediaPlayer.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QUrl>

#include <functional>
#include <gst/gst.h>

namespace {

// How long files take to load and how far ahead their start was timed; off unless
// QT_LOGGING_RULES="quelm.media.debug=true".
Q_LOGGING_CATEGORY(lcMedia, "quelm.media", QtInfoMsg)

void EnsureInit()
{
    static const bool done = [] {
        GError *error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            qWarning("GStreamer: %s", error ? error->message : "cannot initialise");
            g_clear_error(&error);
            return false;
        }
        return true;
    }();
    Q_UNUSED(done);
}

bool IsWithin(GstObject *object, GstElement *element);

} // namespace

// What the player needs of a bus message, read on GStreamer's thread: no reference to the
// pipeline crosses to the player's thread, so closing it frees it at once.
struct TGstMediaPlayer::BusEvent
{
    GstMessageType Type = GST_MESSAGE_UNKNOWN;
    bool FromPipeline = false;
    bool FromSink = false;
    GstState NewState = GST_STATE_VOID_PENDING;
    GQuark Domain = 0;
    int Code = 0;
    QString Detail;
};

namespace {

// Carries bus messages from GStreamer's thread to the player's, tagged with the pipeline's
// serial so that a message of a closed pipeline is dropped.
struct BusTarget
{
    TGstMediaPlayer *Player;
    quint64 Serial;
    GstElement *Pipeline;
    GstElement *Sink;
    std::function<void(quint64, const TGstMediaPlayer::BusEvent &)> Deliver;
};

GstBusSyncReply Dropped(GstMessage *message)
{
    // A sync handler that drops a message owns it.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

GstBusSyncReply OnBusMessage(GstBus *, GstMessage *message, gpointer data)
{
    auto *target = static_cast<BusTarget *>(data);
    TGstMediaPlayer::BusEvent event;
    event.Type = GST_MESSAGE_TYPE(message);
    switch (event.Type) {
    case GST_MESSAGE_ERROR: {
        GError *error = nullptr;
        gchar *debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        event.Domain = error ? error->domain : 0;
        event.Code = error ? error->code : 0;
        event.Detail = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(error ? error->message : ""),
                                                     QString::fromUtf8(debug ? debug : ""));
        g_clear_error(&error);
        g_free(debug);
        event.FromSink = IsWithin(GST_MESSAGE_SRC(message), target->Sink);
        break;
    }
    case GST_MESSAGE_STATE_CHANGED:
        if (GST_MESSAGE_SRC(message) != GST_OBJECT(target->Pipeline))
            return Dropped(message);
        gst_message_parse_state_changed(message, nullptr, &event.NewState, nullptr);
        break;
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ASYNC_DONE:
    case GST_MESSAGE_DURATION_CHANGED:
        break;
    default:
        return Dropped(message);
    }
    event.FromPipeline = GST_MESSAGE_SRC(message) == GST_OBJECT(target->Pipeline);
    const quint64 serial = target->Serial;
    auto deliver = target->Deliver;
    QMetaObject::invokeMethod(
        target->Player, [deliver, serial, event] { deliver(serial, event); }, Qt::QueuedConnection);
    return Dropped(message);
}

bool IsWithin(GstObject *object, GstElement *element)
{
    return object && element
           && (object == GST_OBJECT(element)
               || gst_object_has_as_ancestor(object, GST_OBJECT(element)));
}

} // namespace

TGstMediaPlayer::TGstMediaPlayer(QObject *parent)
    : TMediaPlayer(parent)
{
    EnsureInit();
    FLoadTimer.setSingleShot(true);
    connect(&FLoadTimer, &QTimer::timeout, this, [this] {
        if (FState == TState::Loading)
            Fail(TMediaFailure::TimedOut);
    });
}

TGstMediaPlayer::~TGstMediaPlayer()
{
    ++FSerial;
    ReleasePipeline();
}

namespace {

// A pulsesink that stays open keeps the process's connection to the sound server, and the
// playbin and decoder plugins loaded; every pipeline after it starts warm.
GstElement *gWarmOutput = nullptr;

} // namespace

namespace {

void MakeAndDrop(GstElementFactory *factory)
{
    if (GstElement *element = gst_element_factory_create(factory, nullptr))
        gst_object_unref(gst_object_ref_sink(element));
}

// Loads and sets up once what opening an MP3 takes (the type finders, the tag reader, the
// parser and decoder that rank first, the converters before the output), so the first file
// opens as quickly as the later ones: cold, on a busy PC, it took ten times as long.
void LoadDecoders()
{
    GList *finders = gst_type_find_factory_get_list();
    for (GList *l = finders; l; l = l->next)
        if (GstPluginFeature *loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(l->data)))
            gst_object_unref(loaded);
    gst_plugin_feature_list_free(finders);

    GList *all = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODABLE,
                                                       GST_RANK_MARGINAL);
    for (const char *text :
         {"application/x-id3", "audio/mpeg, mpegversion=(int)1, layer=(int)3",
          "audio/mpeg, mpegversion=(int)1, layer=(int)3, parsed=(boolean)true"}) {
        GstCaps *caps = gst_caps_from_string(text);
        GList *takers = gst_element_factory_list_filter(all, caps, GST_PAD_SINK, FALSE);
        if (takers)
            MakeAndDrop(GST_ELEMENT_FACTORY(takers->data));
        gst_plugin_feature_list_free(takers);
        gst_caps_unref(caps);
    }
    gst_plugin_feature_list_free(all);

    for (const char *name : {"audioconvert", "audioresample", "volume"})
        if (GstElementFactory *factory = gst_element_factory_find(name)) {
            MakeAndDrop(factory);
            gst_object_unref(factory);
        }
}

} // namespace

void TGstMediaPlayer::WarmUp()
{
    EnsureInit();
    if (!gWarmOutput) {
        gWarmOutput = gst_element_factory_make("pulsesink", "quelm-warm-output");
        if (!gWarmOutput)
            return;
        gst_object_ref_sink(gWarmOutput);
        QElapsedTimer took;
        took.start();
        if (GstElement *probe = gst_element_factory_make("playbin", nullptr))
            gst_object_unref(gst_object_ref_sink(probe));
        LoadDecoders();
        qCDebug(lcMedia, "decoders loaded in %lld ms", qint64(took.elapsed()));
    }
    GstState state = GST_STATE_NULL;
    gst_element_get_state(gWarmOutput, &state, nullptr, 0);
    if (state != GST_STATE_READY
        && gst_element_set_state(gWarmOutput, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE)
        gst_element_set_state(gWarmOutput, GST_STATE_NULL); // no server now; tried again later
}

// The warm connection died with the server: it is let go, so the next file connects anew.
void TGstMediaPlayer::CoolDown()
{
    if (gWarmOutput)
        gst_element_set_state(gWarmOutput, GST_STATE_NULL);
}

void TGstMediaPlayer::SetFileName(const QString &fileName)
{
    FFileName = fileName;
}

QString TGstMediaPlayer::FileName() const
{
    return FFileName;
}

void TGstMediaPlayer::Open()
{
    Close();
    FOpenFileName = FFileName;
    FState = TState::Loading;
    FAfterLoad = TState::Ready;
    if (gWarmOutput)
        WarmUp();

    // Files that cannot play are turned away before a pipeline is built; the report still
    // comes from the event loop, like every other outcome of Open().
    const QFileInfo info(FOpenFileName);
    if (FOpenFileName.isEmpty() || !info.exists() || !info.isFile()) {
        FailLater(TMediaFailure::Missing);
        return;
    }
    if (info.size() == 0) {
        FailLater(TMediaFailure::Empty);
        return;
    }
    if (!info.isReadable()) {
        FailLater(TMediaFailure::Unreadable);
        return;
    }

    FPipeline = gst_element_factory_make("playbin", nullptr);
    FSink = gst_element_factory_make("pulsesink", nullptr);
    if (!FPipeline || !FSink) {
        qWarning("GStreamer: playbin or pulsesink is not installed");
        if (FSink)
            gst_object_unref(gst_object_ref_sink(FSink));
        if (FPipeline)
            gst_object_unref(gst_object_ref_sink(FPipeline));
        FPipeline = FSink = nullptr;
        FailLater(TMediaFailure::NoAudioOutput);
        return;
    }
    gst_object_ref_sink(FPipeline);
    gst_object_ref(FSink); // kept to tell the sink's errors from the file's
    const QByteArray uri = QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded();
    // Audio only: no video or subtitle branches are built for cover art or tags.
    g_object_set(FPipeline, "uri", uri.constData(), "audio-sink", FSink, "flags", 0x2, nullptr);
    // The pre-rolled sample tells a file that decodes from one that only ends.
    g_object_set(FSink, "enable-last-sample", TRUE, nullptr);

    GstBus *bus = gst_element_get_bus(FPipeline);
    auto *target = new BusTarget{this, FSerial, FPipeline, FSink,
                                 [this](quint64 serial, const BusEvent &event) {
                                     if (serial == FSerial)
                                         HandleMessage(event);
                                 }};
    gst_bus_set_sync_handler(bus, OnBusMessage, target,
                             [](gpointer data) { delete static_cast<BusTarget *>(data); });
    gst_object_unref(bus);

    FLoadTimer.start(FLoadTimeoutMs);
    FOpened.start();
    if (gst_element_set_state(FPipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        // The error message on the bus says why; it is on its way to HandleMessage.
        const quint64 serial = FSerial;
        QTimer::singleShot(0, this, [this, serial] {
            if (serial == FSerial && FState == TState::Loading)
                Fail(TMediaFailure::NotDecodable);
        });
    }
}

void TGstMediaPlayer::Play()
{
    switch (FState) {
    case TState::Loading:
        FAfterLoad = TState::Playing;
        break;
    case TState::Ended:
        // Back to the start before the clock runs again, on a clock started afresh.
        gst_element_set_start_time(FPipeline, 0);
        gst_element_seek_simple(FPipeline, GST_FORMAT_TIME,
                                GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), 0);
        [[fallthrough]];
    case TState::Ready:
        FState = TState::Playing;
        FStartPending = true;
        StartPipeline();
        break;
    case TState::Paused:
        Resume();
        break;
    case TState::Closed:
    case TState::Playing:
        break;
    }
}

void TGstMediaPlayer::PlayAfter(qint64 delayMs)
{
    if (FState == TState::Loading) {
        // Timed once the file is ready: the sound server plays a stream late by as long as it
        // sat paused, so the start is set the moment loading ends, not earlier.
        FPlayAt.start();
        FPlayAtMs = qMax<qint64>(0, delayMs);
        Play();
        return;
    }
    if (FState != TState::Ready) {
        Play();
        return;
    }
    FState = TState::Playing;
    FStartPending = true;
    StartPipelineAfter(delayMs);
}

void TGstMediaPlayer::StartPipelineAfter(qint64 delayMs)
{
    // The running time reaches 0, the first sample, delayMs from now: the pipeline is told its
    // base time instead of taking "now" when it starts, on its own clock (the sound server's).
    GstClock *clock = gst_pipeline_get_clock(GST_PIPELINE(FPipeline));
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    gst_element_set_start_time(FPipeline, GST_CLOCK_TIME_NONE);
    gst_element_set_base_time(FPipeline,
                              now + GstClockTime(qMax<qint64>(0, delayMs)) * GST_MSECOND);
    StartPipeline();
}

void TGstMediaPlayer::Pause()
{
    if (FState == TState::Loading && FAfterLoad == TState::Playing) {
        FAfterLoad = TState::Paused;
    } else if (FState == TState::Playing) {
        FState = TState::Paused;
        // With a start time set, the pipeline keeps its running time across the pause
        // (PlayAfter() cleared it).
        gst_element_set_start_time(FPipeline, 0);
        gst_element_set_state(FPipeline, GST_STATE_PAUSED);
    }
}

void TGstMediaPlayer::Resume()
{
    if (FState == TState::Loading && FAfterLoad == TState::Paused) {
        FAfterLoad = TState::Playing;
    } else if (FState == TState::Paused) {
        FState = TState::Playing;
        StartPipeline();
    }
}

void TGstMediaPlayer::Close()
{
    ++FSerial;
    FLoadTimer.stop();
    ReleasePipeline();
    FState = TState::Closed;
    FAfterLoad = TState::Ready;
    FStartPending = false;
    FLengthPending = false;
    FLength = 0;
    FPlayAt.invalidate();
}

TMediaPlayer::TMPModes TGstMediaPlayer::Mode() const
{
    return MediaMode(FState, FAfterLoad);
}

qint64 TGstMediaPlayer::Length() const
{
    return FLength;
}

qint64 TGstMediaPlayer::Position() const
{
    gint64 position = 0;
    if (!FPipeline || !gst_element_query_position(FPipeline, GST_FORMAT_TIME, &position))
        return 0;
    return qMax<gint64>(0, position) / GST_MSECOND;
}

bool TGstMediaPlayer::HasFile() const
{
    return FState != TState::Closed;
}

void TGstMediaPlayer::HandleMessage(const BusEvent &event)
{
    if (!FPipeline)
        return;
    switch (event.Type) {
    case GST_MESSAGE_ERROR: {
        TMediaFailure cause = TMediaFailure::NotDecodable;
        if (event.FromSink)
            cause = TMediaFailure::NoAudioOutput;
        else if (event.Domain == GST_RESOURCE_ERROR && event.Code == GST_RESOURCE_ERROR_NOT_FOUND)
            cause = TMediaFailure::Missing;
        else if (event.Domain == GST_RESOURCE_ERROR
                 && (event.Code == GST_RESOURCE_ERROR_OPEN_READ
                     || event.Code == GST_RESOURCE_ERROR_READ))
            cause = TMediaFailure::Unreadable;
        Fail(cause, event.Detail);
        break;
    }
    case GST_MESSAGE_ASYNC_DONE:
        if (event.FromPipeline && FState == TState::Loading)
            PrerollDone();
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        if (FLengthPending)
            QueryLength();
        break;
    case GST_MESSAGE_STATE_CHANGED: {
        if (event.NewState == GST_STATE_PLAYING && FStartPending && FState == TState::Playing) {
            qCDebug(lcMedia, "playing %lld ms after open", qint64(FOpened.elapsed()));
            FStartPending = false;
            emit PlayingStarted();
        }
        break;
    }
    case GST_MESSAGE_EOS: {
        qCDebug(lcMedia, "end of stream %lld ms after open", qint64(FOpened.elapsed()));
        if (FState != TState::Playing && FState != TState::Paused)
            break;
        const quint64 serial = FSerial;
        if (FStartPending) {
            FStartPending = false;
            emit PlayingStarted();
            if (serial != FSerial)
                return;
        }
        if (FLengthPending) {
            // The music is over before its length was known: nothing is left to count down.
            FLengthPending = false;
            emit Loaded(0);
            if (serial != FSerial)
                return;
        }
        FState = TState::Ended;
        emit Finished();
        break;
    }
    default:
        break;
    }
}

// The first sound waits in the sink: the file decodes and the output took it.
void TGstMediaPlayer::PrerollDone()
{
    GstSample *sample = nullptr;
    g_object_get(FSink, "last-sample", &sample, nullptr);
    if (!sample) {
        // Pre-rolled on the end of the stream: not one sample came out of the decoder.
        Fail(TMediaFailure::NotDecodable, QStringLiteral("no audio in the stream"));
        return;
    }
    gst_sample_unref(sample);
    FLoadTimer.stop();
    FState = FAfterLoad;
    FStartPending = FState == TState::Playing || FState == TState::Paused;
    FLengthPending = true;
    const quint64 serial = FSerial;
    QueryLength();
    if (serial != FSerial)
        return;
    qCDebug(lcMedia, "loaded in %lld ms; start asked %lld ms ahead, %lld ms left",
            qint64(FOpened.elapsed()), FPlayAt.isValid() ? FPlayAtMs : -1,
            FPlayAt.isValid() ? FPlayAtMs - FPlayAt.elapsed() : -1);
    if (FState != TState::Playing)
        FPlayAt.invalidate();
    else if (FPlayAt.isValid() && FPlayAt.elapsed() < FPlayAtMs)
        StartPipelineAfter(FPlayAtMs - FPlayAt.elapsed());
    else
        StartPipeline();
    FPlayAt.invalidate();
}

void TGstMediaPlayer::QueryLength()
{
    gint64 duration = 0;
    if (!gst_element_query_duration(FPipeline, GST_FORMAT_TIME, &duration) || duration <= 0)
        return;
    FLengthPending = false;
    FLength = duration / GST_MSECOND;
    emit Loaded(FLength);
}

void TGstMediaPlayer::StartPipeline()
{
    if (FPipeline)
        gst_element_set_state(FPipeline, GST_STATE_PLAYING);
}

void TGstMediaPlayer::Fail(TMediaFailure cause, const QString &detail)
{
    const QString file = FOpenFileName;
    if (cause == TMediaFailure::NoAudioOutput)
        CoolDown();
    if (!detail.isEmpty())
        qWarning("media player: %s: %s", qPrintable(file), qPrintable(detail));
    Close();
    emit Failed(MediaFailureText(cause, file));
}

void TGstMediaPlayer::FailLater(TMediaFailure cause)
{
    const quint64 serial = FSerial;
    QTimer::singleShot(0, this, [this, serial, cause] {
        if (serial == FSerial)
            Fail(cause);
    });
}

void TGstMediaPlayer::ReleasePipeline()
{
    if (!FPipeline)
        return;
    // NULL joins the streaming threads, so no bus message is sent after this.
    gst_element_set_state(FPipeline, GST_STATE_NULL);
    GstBus *bus = gst_element_get_bus(FPipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(FPipeline);
    gst_object_unref(FSink);
    FPipeline = nullptr;
    FSink = nullptr;
}
