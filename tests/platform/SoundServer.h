#pragma once

#include <QProcess>

// True when a sound server answers (the test sound server with its null sink).
inline bool SoundServerAnswers()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit
           && pactl.exitCode() == 0;
}
