#pragma once

#include <QString>
#include <QtGlobal>

// The sound card's output volume as one 32-bit value: left channel in the low 16 bits,
// right channel in the high 16 bits, each 0 (silent) to 65535 (loudest).
class TSoundVolume
{
public:
    virtual ~TSoundVolume() = default;
    // False when there is no sound device to talk to; Reason() says why.
    virtual bool Available() = 0;
    virtual QString Reason() const = 0;
    // 0 when unavailable.
    virtual quint32 GetVolume() = 0;
    virtual bool SetVolume(quint32 value) = 0;
};
