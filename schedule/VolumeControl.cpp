#include "schedule/VolumeControl.h"

#include "platform/SoundVolume.h"

TVolumeControl::TVolumeControl(TSoundVolume &volume, QObject *parent)
    : QObject(parent)
    , FVolume(volume)
{}

TVolumeControl::TrackBars TVolumeControl::ReadVolume()
{
    FAvailable = FVolume.Available();
    FReason = FAvailable ? QString() : FVolume.Reason();
    const quint32 value = FAvailable ? FVolume.GetVolume() : 0;
    return TrackBars{int((value >> 8) & 0xFF), int((value >> 24) & 0xFF)};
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
    const quint32 level = quint32(qBound(0, position, 255)) * 256;
    const quint32 value = FVolume.GetVolume();
    if (!FVolume.SetVolume((value & keep) | (level << shift)))
        emit Report(tr("无法设置音量：%1").arg(FVolume.Reason()));
}
