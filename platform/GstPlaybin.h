#pragma once

#include "platform/GstBusBridge.h"
#include "platform/GstPtr.h"

#include <QStringList>

#include <memory>
#include <optional>

// One file's pipeline: a playbin that renders audio only, into a pulsesink of its own, with
// its bus bridged to the player's thread. Dropping it stops its threads at once.
class TGstPlaybin
{
public:
    // A pipeline for the local file `path`, still in NULL; nullptr when playbin or pulsesink is
    // not installed.
    static std::unique_ptr<TGstPlaybin> Create(const QString &path, QObject *context,
                                               TGstBusBridge::TDeliver deliver);
    ~TGstPlaybin();
    TGstPlaybin(const TGstPlaybin &) = delete;
    TGstPlaybin &operator=(const TGstPlaybin &) = delete;

    // Starts loading: decode up to the first sound and hold it in the sink. False when that
    // failed at once (the reason follows on the bus).
    bool Preroll();
    // Runs the clock from now.
    void Play();
    // Runs the clock so that the next sound (running time 0 after a pre-roll) comes delayMs
    // from now, on the pipeline's own clock (the sound server's); handed to the server the
    // output's start lead earlier (GstStartup::OutputStartLeadUs()).
    void PlayAfter(qint64 delayMs);
    // Holds the sound where it stands; Play() goes on from there.
    void Pause();
    // Back to the start, for a Play() after the end.
    void Rewind();

    qint64 PositionMs() const;
    // The length, once known.
    std::optional<qint64> DurationMs() const;
    // The sink holds a decoded sample: the file decodes, not only ends.
    bool HasPrerolledSample() const;
    // The factory of every element inside, however deep: which parser and decoder took the file.
    QStringList ElementFactories() const;

private:
    TGstPlaybin(TGstPtr<GstElement> pipeline, TGstPtr<GstElement> sink);

    TGstPtr<GstElement> FPipeline;
    // Kept to tell the output's errors from the file's.
    TGstPtr<GstElement> FSink;
    std::unique_ptr<TGstBusBridge> FBridge;
};
