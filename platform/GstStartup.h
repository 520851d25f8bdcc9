#pragma once

#include <QtGlobal>

// GStreamer as the whole process shares it: started once, with the one MP3 decoder chosen,
// and warmed up ahead of the first file (the sound server connected, the decoder loaded).
namespace GstStartup {

// Every MP3 plays through this decoder, behind this parser (gstreamer1.0-plugins-good, which
// the package depends on), whatever other decoders are installed.
inline constexpr char Mp3Decoder[] = "mpg123audiodec";
inline constexpr char Mp3Parser[] = "mpegaudioparse";

// Starts GStreamer once for the process and makes Mp3Decoder the only MP3 decoder that
// playbin picks. False when GStreamer cannot start (said once in the log).
bool EnsureInit();

// Connects this process to the sound server and loads what an MP3 needs (the player's
// elements, the parser and the decoder) ahead of the first file, so the first bell does not
// pay for them. Cheap when already done; without a server it only loads, and connects at the
// next call.
void WarmUp();
// Whether WarmUp() ran: the player then keeps the connection up at every file.
bool WarmedUp();
// The warm connection died with the server: it is let go, so the next file connects anew.
void CoolDown();

// How much earlier than asked a timed start is handed to the sound server so that its first
// sound comes when asked. PulseAudio starts a new stream at once. PipeWire's pulse server lets
// it start only at the output's next block (quantum) and reports none of that as latency: with
// the 10.7 ms blocks the kept-awake output runs in (OutputKeepAwake), about half a block plus
// its own start. Learnt from the server each time WarmUp() connects; 0 before.
qint64 OutputStartLeadUs();

} // namespace GstStartup
