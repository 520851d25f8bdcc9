#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The text of the status bar. Every report of one instant (one second of the clock) is shown,
// not only the last; a report that repeats one on show is shown once with its count. The window
// shows the text for a minute, or until the next report, and then Clear()s it.
class TStatusLine
{
public:
    // Adds a report made at the given time; returns the whole text to show.
    QString Add(const QDateTime &at, const QString &text);
    void Clear();
    QString Text() const;

private:
    struct Item
    {
        QString Text;
        int Count = 1;
    };
    QString FStamp;
    QList<Item> FItems;
};
