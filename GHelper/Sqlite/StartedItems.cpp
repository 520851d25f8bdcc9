/*
 * Keeps a file of queue items that have started, one compact JSON object per line holding the key,
 * the due time, the start time and the plan's cells as an array. Append hands one finished line to
 * DurableFile. Read opens the file only when it is a regular file, parses each complete line and
 * skips any that fail. Remove re-reads the file, drops the given keys and rewrites the rest as a
 * whole through QSaveFile, deleting the file once nothing is left. PathFor, EndKey and StatusKey
 * build names by adding a suffix to the database path or to a start key.
 */
#include "GHelper/Sqlite/StartedItems.h"

#include "platform/DurableFile.h"
#include "platform/OwnFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

namespace StartedItems {
namespace {

const QString kKey = QStringLiteral("key");
const QString kBegin = QStringLiteral("begin");
const QString kStarted = QStringLiteral("started");
const QString kPlan = QStringLiteral("plan");
// Cells stored per line, counted inclusively from ID to LimitEndDate; Parse rejects a line whose
// array has any other length.
constexpr int kPlanCells = PlanCol::LimitEndDate - PlanCol::ID + 1;

// Milliseconds: two starts of one bell in one second stay apart.
const QString kStartedFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

// The trailing newline is what marks a line as complete when Read meets it.
QByteArray Line(const TStarted &item)
{
    QJsonArray fields;
    for (int c = PlanCol::ID; c <= PlanCol::LimitEndDate; ++c)
        fields << item.Plan.Cell(c);
    QJsonObject o;
    o[kKey] = item.Key;
    o[kBegin] = item.Begin.toString(PlanText::StampFormat);
    o[kStarted] = item.Started.toString(kStartedFormat);
    o[kPlan] = fields;
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

// Key and both times are written into *item before the checks, so on false they may already be
// overwritten; the plan cells are set only once every check has passed.
bool Parse(const QByteArray &text, TStarted *item)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    if (!doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    const QJsonArray fields = o.value(kPlan).toArray();
    item->Key = o.value(kKey).toString();
    item->Begin = QDateTime::fromString(o.value(kBegin).toString(), PlanText::StampFormat);
    item->Started = QDateTime::fromString(o.value(kStarted).toString(), kStartedFormat);
    if (item->Key.isEmpty() || !item->Begin.isValid() || !item->Started.isValid()
        || fields.size() != kPlanCells)
        return false;
    for (int c = PlanCol::ID; c <= PlanCol::LimitEndDate; ++c)
        item->Plan.SetCell(c, fields.at(c - PlanCol::ID).toString());
    return true;
}

} // namespace

QString PathFor(const QString &dbPath)
{
    // For example "plan.dll" gives "plan.dll.started".
    return dbPath + QStringLiteral(".started");
}

QString EndKey(const QString &startKey)
{
    return startKey + QStringLiteral("-end");
}

QString StatusKey(const QString &startKey)
{
    return startKey + QStringLiteral("-status");
}

bool Append(const QString &path, const TStarted &item, QString *error)
{
    QString reason;
    // The reason is copied to *error whether or not the append succeeded.
    const bool done = DurableFile::Instance().Append(path, Line(item), &reason);
    if (error)
        *error = reason;
    return done;
}

QList<TStarted> Read(const QString &path)
{
    QList<TStarted> items;
    // Never waits on a pipe in its place: anything but a regular file is set aside.
    OwnFile::ClearOdd(path);
    const OwnFile::TOpened opened = OwnFile::OpenForReading(path);
    // A missing file, or anything other than a regular file, gives an empty list.
    if (opened.St != OwnFile::State::Regular)
        return items;
    QFile &file = *opened.File;
    while (!file.atEnd()) {
        const QByteArray text = file.readLine();
        // A line cut off by a kill was never reported as written.
        if (!text.endsWith('\n'))
            break;
        TStarted item;
        if (Parse(text, &item))
            items << item;
    }
    return items;
}

bool Remove(const QString &path, const QStringList &keys)
{
    // No keys, or no file, counts as done.
    if (keys.isEmpty() || !QFile::exists(path))
        return true;
    const QSet<QString> gone(keys.cbegin(), keys.cend());
    QByteArray kept;
    // Lines that were cut off or failed to parse are dropped here too, since only what Read
    // returns is written back.
    for (const TStarted &item : Read(path))
        if (!gone.contains(item.Key))
            kept += Line(item);
    // Once every item is gone, the file is deleted rather than left empty, and the result is
    // whether that removal succeeded.
    if (kept.isEmpty())
        return QFile::remove(path);
    // Whole or not at all: a torn file would lose the items still playing.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(kept);
    // Until commit the old file stays as it was; a failed write leaves it unchanged and returns
    // false.
    return file.commit();
}

} // namespace StartedItems
