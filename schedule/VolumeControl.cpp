/*
 * Maps the sound card's 32-bit volume onto two bars, each the high byte of a 16-bit channel: left
 * from the low half, right from the high half. Setting a bar reads the value again and keeps the
 * other half. A change heard from elsewhere marks the volume as settable and moves both bars.
 */
#include "schedule/VolumeControl.h"

#include "platform/SoundVolume.h"

TVolumeControl::TVolumeControl(TSoundVolume &volume, QObject *parent)
    : QObject(parent)
    , FVolume(volume)
{
    connect(&FVolume, &TSoundVolume::Changed, this, [this](quint32 value) {
        // A change was heard: the volume can be set.
        FAvailable = true;
        FReason.clear();
        const TrackBars bars = Bars(value);
        emit Changed(bars.Left, bars.Right);
    });
    connect(&FVolume, &TSoundVolume::FollowLost, this, &TVolumeControl::FollowLost);
}

TVolumeControl::TrackBars TVolumeControl::Bars(quint32 value)
{
    return TrackBars{int((value >> 8) & 0xFF), int((value >> 24) & 0xFF)};
}

TVolumeControl::TrackBars TVolumeControl::ReadVolume()
{
    FAvailable = FVolume.Available();
    FReason = FAvailable ? QString() : FVolume.Reason();
    return Bars(FAvailable ? FVolume.GetVolume() : 0);
}

void TVolumeControl::Follow()
{
    FVolume.Follow();
}

void TVolumeControl::SetLeft(int position)
{
    SetChannel(position, 0, 0xFFFF0000u);
}

void TVolumeControl::SetRight(int position)
{
    SetChannel(position, 16, 0x0000FFFFu);
}

void TVolumeControl::SetChannel(int position, int shift, quint32 keep)
{
    if (!FVolume.Available())
        return;
    // Example: position 200 gives level 51200 (0xC800). For the right channel it is shifted up 16
    // bits, and the low half is kept.
    const quint32 level = quint32(qBound(0, position, 255)) * 256;
    const quint32 value = FVolume.GetVolume();
    if (!FVolume.SetVolume((value & keep) | (level << shift)))
        emit Report(tr("无法设置音量：%1").arg(FVolume.Reason()));
}
