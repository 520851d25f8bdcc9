#pragma once

#include <QDateTime>
#include <QString>

// The last second the program is known to have watched the clock, kept in a small file beside
// plan.dll. The next start reads it to know since when no bell could sound (the program ended,
// crashed or lost its power), so a plan added while the program ran, after its time, is never
// taken for a missed bell.
//
// Written at most every WriteEverySeconds: a stored second is up to that much older than the
// last pass, and bells of those seconds that left no run-log row (an item still playing when
// the power went) count as missed.
class TWatchMark
{
public:
    static constexpr int WriteEverySeconds = 10;

    // path: the file; by default "plan.dll.watched" in the data folder.
    explicit TWatchMark(QString path = DefaultPath());
    static QString DefaultPath();

    // The second stored, as local time; invalid when there is none (a first start) or it does
    // not read. Stored as seconds since the epoch; the local "yyyy-MM-dd HH:mm:ss" of files
    // written by an earlier version is read in the current zone.
    QDateTime Read() const;
    // The program has watched the clock up to now. Written when the last write is
    // WriteEverySeconds old, when the clock went back, or when forced (before sleep, at exit).
    // False when the file could not be written.
    bool Touch(const QDateTime &now, bool force = false);

    // The first second a start at `now` must check for missed bells: the second after the
    // stored one, or today's midnight when none is stored or the stored one is after now (a
    // plan added today after its time may then count as missed, once). Never after now.
    QDateTime UnwatchedSince(const QDateTime &now) const;

    QString Path() const { return FPath; }

private:
    QString FPath;
    QDateTime FWritten; // the second last written by this process
};
