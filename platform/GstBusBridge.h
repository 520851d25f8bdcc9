#pragma once

#include "platform/GstPtr.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;

// What the player needs of a bus message, read on the thread that posted it: no reference to
// the pipeline crosses to the player's thread, so closing the pipeline frees it at once.
struct TGstBusEvent
{
    GstMessageType Type = GST_MESSAGE_UNKNOWN;
    // Sent by the pipeline itself (not by one of its elements).
    bool FromPipeline = false;
    // Sent by the audio output or one of its parts: its errors mean no sound, not a bad file.
    bool FromSink = false;
    // STATE_CHANGED: the pipeline's new state.
    GstState NewState = GST_STATE_VOID_PENDING;
    // ERROR: GStreamer's error domain and code, and its words for the log.
    GQuark Domain = 0;
    int Code = 0;
    QString Detail;
};

// Carries a pipeline's bus messages from GStreamer's threads to the thread of `context`:
// errors, the end of the stream, pre-roll done, a new length and the pipeline's own state
// changes. Other messages are dropped where they are posted. Events still on their way when
// the bridge goes are dropped too, so a closed file reports nothing.
//
// Destroy it on the context's thread, after the pipeline went to NULL (no thread posts then).
class TGstBusBridge
{
public:
    using TDeliver = std::function<void(const TGstBusEvent &)>;

    TGstBusBridge(GstElement *pipeline, GstElement *sink, QObject *context, TDeliver deliver);
    ~TGstBusBridge();
    TGstBusBridge(const TGstBusBridge &) = delete;
    TGstBusBridge &operator=(const TGstBusBridge &) = delete;

private:
    TGstPtr<GstBus> FBus;
    // Cleared when the bridge goes; read only on the context's thread.
    std::shared_ptr<bool> FLive;
};
