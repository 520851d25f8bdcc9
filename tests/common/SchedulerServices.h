#pragma once

#include "schedule/Scheduler.h"

#include <QDir>
#include <QString>

// The scheduler's services in a test: the two players and the volume given, the missed-bell
// watch's mark in the test's program folder (never beside the real program), nothing else.
inline TSchedulerServices TestSchedulerServices(TMediaPlayer &player, TMediaPlayer &preview,
                                                TSoundVolume &volume, const QString &folder)
{
    TSchedulerServices s;
    s.Player = &player;
    s.Preview = &preview;
    s.Volume = &volume;
    s.WatchMarkPath = QDir(folder).filePath(QStringLiteral("plan.dll.watched"));
    return s;
}
