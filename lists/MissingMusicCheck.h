#pragma once

#include <QObject>
#include <QString>

class QTimer;
class TMainLists;

// Marks the plans whose music file cannot be played from where it is (missing, a folder, not
// readable, empty: as the player would find it): their 播放内容 cell is painted red with the reason as its tooltip, and Report says
// how many there are. A plan saved with "（音乐文件不存在）" otherwise looks as healthy as any.
//
// Checked when the lists have loaded (Check) and when a day begins; each path once per check,
// however many plans share it, and never per paint.
class TMissingMusicCheck : public QObject
{
    Q_OBJECT

public:
    explicit TMissingMusicCheck(TMainLists &lists, QObject *parent = nullptr);

    // Checks every plan's file now and marks the lists. The number of plans that lack theirs.
    int Check();
    int Missing() const { return FMissing; }

signals:
    // A line for the status bar after each check that found plans without their music.
    void Report(const QString &text);

private:
    void ArmDayTimer();

    TMainLists &FLists;
    QTimer *FDayTimer;
    int FMissing = 0;
};
