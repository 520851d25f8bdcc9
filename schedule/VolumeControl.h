#pragma once

#include <QObject>
#include <QString>

class TSoundVolume;

// The window's two volume track bars over the sound card's volume (TSoundVolume). A bar's
// 0..255 stands for the high byte of its channel; moving one leaves the other channel alone.
class TVolumeControl : public QObject
{
    Q_OBJECT

public:
    explicit TVolumeControl(TSoundVolume &volume, QObject *parent = nullptr);

    struct TrackBars
    {
        int Left = 0;
        int Right = 0;
    };
    // Where the bars stand now; both 0 when the volume cannot be read.
    TrackBars ReadVolume();
    // A bar moved by the operator: that channel only.
    void SetLeft(int position);
    void SetRight(int position);
    // As ReadVolume (or the last change followed) found it: false when the volume cannot be
    // set, and why.
    bool Available() const { return FAvailable; }
    QString UnavailableReason() const { return FReason; }
    // Follows changes made elsewhere (TSoundVolume::Follow): Changed follows each.
    void Follow();

signals:
    // A volume that could not be set (status bar).
    void Report(const QString &message);
    // The volume was changed (by another mixer, or by this program): where the bars stand now.
    void Changed(int left, int right);
    // Changes are no longer followed (the sound server went away): read the volume again, and
    // Follow() once it is back.
    void FollowLost();

private:
    static TrackBars Bars(quint32 value);
    // Puts the bar's position into the channel the mask leaves open.
    void SetChannel(int position, int shift, quint32 keep);

    TSoundVolume &FVolume;
    bool FAvailable = false;
    QString FReason;
};
