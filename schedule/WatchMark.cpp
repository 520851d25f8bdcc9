#include "schedule/WatchMark.h"

#include "GHelper/AppFilePath.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "platform/OwnFile.h"

#include <QSaveFile>

namespace {

QDateTime WholeSecond(const QDateTime &t)
{
    const QTime time = t.time();
    return QDateTime(t.date(), QTime(time.hour(), time.minute(), time.second()));
}

} // namespace

TWatchMark::TWatchMark(QString path)
    : FPath(std::move(path))
{}

QString TWatchMark::DefaultPath()
{
    return AppFilePath(SqliteHelper::DbFile) + QStringLiteral(".watched");
}

QDateTime TWatchMark::Read() const
{
    const QString text = QString::fromUtf8(OwnFile::Read(FPath, 64).Data).trimmed();
    bool isNumber = false;
    const qint64 seconds = text.toLongLong(&isNumber);
    if (isNumber)
        return QDateTime::fromSecsSinceEpoch(seconds);
    // The local form an earlier version wrote: read in the zone of now.
    return QDateTime::fromString(text, PlanText::StampFormat);
}

bool TWatchMark::Touch(const QDateTime &now, bool force)
{
    const QDateTime second = WholeSecond(now);
    if (!force && FWritten.isValid() && FWritten <= second
        && FWritten.secsTo(second) < WriteEverySeconds)
        return true;
    // Whole or not at all: a torn file would read as no mark.
    // QSaveFile would write through a link to whatever it points at.
    if (!OwnFile::ClearOdd(FPath))
        return false;
    QSaveFile file(FPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Seconds since the epoch: a change of time zone between two runs does not move them.
    file.write(QByteArray::number(second.toSecsSinceEpoch()) + '\n');
    if (!file.commit())
        return false;
    FWritten = second;
    return true;
}

QDateTime TWatchMark::UnwatchedSince(const QDateTime &now) const
{
    const QDateTime current = WholeSecond(now);
    const QDateTime midnight(now.date(), QTime(0, 0));
    const QDateTime mark = Read();
    // A mark after now (the clock set back, or a mark of a former time zone) says nothing
    // about what was watched: today is checked from midnight, as without a mark.
    const QDateTime since = mark.isValid() && mark <= current ? mark.addSecs(1) : midnight;
    return since < current ? since : current;
}
