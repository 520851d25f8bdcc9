#pragma once

#include <gst/gst.h>
#include <memory>
#include <type_traits>

// Owners of one GStreamer reference each, so every reference the player takes is given back
// on every path: objects (elements, buses, clocks, factories) with gst_object_unref, mini
// objects (messages, caps, samples) with gst_mini_object_unref, GLib's errors and strings with
// their own free functions.
namespace GstPtrDetail {

template <typename T>
constexpr bool IsMiniObject =
    std::is_same_v<
        T,
        GstMessage> || std::is_same_v<T, GstCaps> || std::is_same_v<T, GstSample> || std::is_same_v<T, GstBuffer> || std::is_same_v<T, GstEvent> || std::is_same_v<T, GstQuery>;

template <typename T> struct Unref
{
    void operator()(T *p) const
    {
        if constexpr (IsMiniObject<T>)
            gst_mini_object_unref(GST_MINI_OBJECT_CAST(p));
        else if constexpr (std::is_same_v<T, GError>)
            g_error_free(p);
        else if constexpr (std::is_same_v<T, gchar>)
            g_free(p);
        else if constexpr (std::is_same_v<T, GList>) // a list of plugin features
            gst_plugin_feature_list_free(p);
        else
            gst_object_unref(p);
    }
};

} // namespace GstPtrDetail

template <typename T> using TGstPtr = std::unique_ptr<T, GstPtrDetail::Unref<T>>;

// Takes over a reference the caller already owns (a "transfer full" return).
template <typename T> TGstPtr<T> GstAdopt(T *p)
{
    return TGstPtr<T>(p);
}

// Takes a reference of its own to an object someone else holds.
template <typename T> TGstPtr<T> GstRef(T *p)
{
    return TGstPtr<T>(p ? static_cast<T *>(gst_object_ref(p)) : nullptr);
}

// A new element of `factory`, its floating reference made ours; empty when not installed.
inline TGstPtr<GstElement> GstMakeElement(const char *factory, const char *name = nullptr)
{
    GstElement *element = gst_element_factory_make(factory, name);
    return TGstPtr<GstElement>(element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr);
}
