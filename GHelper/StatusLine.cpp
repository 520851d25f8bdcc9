#include "GHelper/StatusLine.h"

#include <QObject>

QString TStatusLine::Add(const QDateTime &at, const QString &text)
{
    const QString stamp = at.toString(QStringLiteral("HH:mm:ss"));
    if (stamp != FStamp) {
        // A new instant: only a repeat of a report on show keeps its count; the others were of
        // the instant before.
        QList<Item> kept;
        for (const Item &item : std::as_const(FItems))
            if (item.Text == text)
                kept << item;
        FItems = kept;
        FStamp = stamp;
    }
    for (Item &item : FItems) {
        if (item.Text == text) {
            ++item.Count;
            return Text();
        }
    }
    FItems << Item{text, 1};
    return Text();
}

void TStatusLine::Clear()
{
    FStamp.clear();
    FItems.clear();
}

QString TStatusLine::Text() const
{
    if (FItems.isEmpty())
        return {};
    QStringList parts;
    for (const Item &item : FItems)
        parts << (item.Count > 1 ? QObject::tr("%1（共 %2 次）").arg(item.Text).arg(item.Count)
                                 : item.Text);
    return FStamp + QLatin1Char(' ') + parts.join(QStringLiteral("；"));
}
