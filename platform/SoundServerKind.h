#pragma once

#include <optional>

// Whether the sound server that answers is PipeWire's pulse server (true) or PulseAudio
// (false); nullopt when none answers within timeoutMs. One short conversation; never starts a
// server.
std::optional<bool> SoundServerIsPipeWire(int timeoutMs = 500);
