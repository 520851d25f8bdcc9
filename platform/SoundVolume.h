#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The sound card's output volume as one 32-bit value: left channel in the low 16 bits,
// right channel in the high 16 bits, each 0 (silent) to 65535 (loudest).
class TSoundVolume : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // False when there is no sound device to talk to; Reason() says why.
    virtual bool Available() = 0;
    virtual QString Reason() const = 0;
    // 0 when unavailable.
    virtual quint32 GetVolume() = 0;
    virtual bool SetVolume(quint32 value) = 0;

    // Starts following changes made elsewhere (the desktop's mixer, pactl, this program's own
    // writes): Changed follows each change of the value, FollowLost the end of the following.
    // Does nothing while following; call it again after FollowLost. Where the platform cannot
    // tell, nothing is ever said.
    virtual void Follow() {}

signals:
    // The volume is now value (as GetVolume gives it). Sent on the caller's thread, only when
    // the value differs from the one last sent or found when following began.
    void Changed(quint32 value);
    // The volume can no longer be followed (the sound server went away, or has no output):
    // read it again to learn why, and Follow() again once it is back.
    void FollowLost();
};
