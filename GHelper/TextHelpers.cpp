/*
 * Gives the caption, writes durations as zero-padded clock texts, and cuts out the text between
 * two markers.
 */
#include "GHelper/TextHelpers.h"

QString ProgramCaption()
{
    return QStringLiteral("Quelm定时播放音乐软件 V1.2");
}

QString FormatMilliseconds(qint64 ms)
{
    // 3723000 ms gives 3723 s, shown as "01:02:03"; hours do not wrap at 24.
    const qint64 s = ms > 0 ? ms / 1000 : 0;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString TextBetween(const QString &S, const QString &AFirst, const QString &ASecond)
{
    const qsizetype first = S.indexOf(AFirst);
    // A missing first marker starts the part at index length-1 (1-based position length).
    const qsizetype begin =
        first >= 0 ? first + AFirst.length() : qMax<qsizetype>(0, AFirst.length() - 1);
    // ASecond is searched from the start, not from after AFirst.
    const qsizetype second = S.indexOf(ASecond);
    if (second < 0 || second < begin)
        return {};
    return S.mid(begin, second - begin);
}
