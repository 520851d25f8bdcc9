/*
 * Installs a sync handler on the pipeline's bus that reads each message on the thread that posted
 * it into a TGstBusEvent, drops the message, and queues the event to the context's thread. A
 * shared Live flag, cleared by the destructor, makes events still queued skip delivery. GStreamer
 * frees the TTarget through the destroy callback once the handler is replaced.
 */
#include "platform/GstBusBridge.h"

#include <QMetaObject>

namespace {

// What the sync handler knows; GStreamer owns it and frees it with the handler.
struct TTarget
{
    GstElement *Pipeline;
    GstElement *Sink;
    QObject *Context; // outlives the bridge
    std::shared_ptr<bool> Live;
    TGstBusBridge::TDeliver Deliver;
};

bool IsWithin(GstObject *object, GstElement *element)
{
    return object && element
           && (object == GST_OBJECT(element)
               || gst_object_has_as_ancestor(object, GST_OBJECT(element)));
}

// Reads what the player acts on; false for a message it ignores.
bool ReadEvent(GstMessage *message, const TTarget &target, TGstBusEvent &event)
{
    event.Type = GST_MESSAGE_TYPE(message);
    // Only the pipeline object itself counts; messages from its child elements leave this false.
    event.FromPipeline = GST_MESSAGE_SRC(message) == GST_OBJECT(target.Pipeline);
    switch (event.Type) {
    case GST_MESSAGE_ERROR: {
        GError *rawError = nullptr;
        gchar *rawDebug = nullptr;
        gst_message_parse_error(message, &rawError, &rawDebug);
        const TGstPtr<GError> error(rawError);
        const TGstPtr<gchar> debug(rawDebug);
        event.Domain = error ? error->domain : 0;
        event.Code = error ? error->code : 0;
        event.Detail = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(error ? error->message : ""),
                                                     QString::fromUtf8(debug ? debug.get() : ""));
        // The ancestor check also catches elements nested inside the sink, not only the sink
        // itself.
        event.FromSink = IsWithin(GST_MESSAGE_SRC(message), target.Sink);
        return true;
    }
    case GST_MESSAGE_STATE_CHANGED:
        // Child elements' state changes are dropped, so only the pipeline's own state reaches the
        // player.
        if (!event.FromPipeline)
            return false;
        gst_message_parse_state_changed(message, nullptr, &event.NewState, nullptr);
        return true;
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ASYNC_DONE:
    case GST_MESSAGE_DURATION_CHANGED:
        return true;
    default:
        return false;
    }
}

GstBusSyncReply OnBusMessage(GstBus *, GstMessage *message, gpointer data)
{
    // A sync handler that drops a message owns it.
    const TGstPtr<GstMessage> owned(message);
    const auto &target = *static_cast<const TTarget *>(data);
    TGstBusEvent event;
    if (!ReadEvent(message, target, event))
        return GST_BUS_DROP;
    QMetaObject::invokeMethod(
        target.Context,
        [live = target.Live, deliver = target.Deliver, event] {
            if (*live)
                deliver(event);
        },
        Qt::QueuedConnection);
    return GST_BUS_DROP;
}

} // namespace

TGstBusBridge::TGstBusBridge(GstElement *pipeline, GstElement *sink, QObject *context,
                             TDeliver deliver)
    : FBus(gst_element_get_bus(pipeline))
    , FLive(std::make_shared<bool>(true))
{
    auto *target = new TTarget{pipeline, sink, context, FLive, std::move(deliver)};
    gst_bus_set_sync_handler(FBus.get(), OnBusMessage, target,
                             [](gpointer data) { delete static_cast<TTarget *>(data); });
}

TGstBusBridge::~TGstBusBridge()
{
    *FLive = false;
    // Clearing the handler makes GStreamer call the destroy callback, which deletes the TTarget.
    gst_bus_set_sync_handler(FBus.get(), nullptr, nullptr, nullptr);
}
