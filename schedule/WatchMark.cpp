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
    file.write(second.toString(PlanText::StampFormat).toUtf8() + '\n');
    if (!file.commit())
        return false;
    FWritten = second;
    return true;
}

QDateTime TWatchMark::UnwatchedSince(const QDateTime &now) const
{
    const QDateTime current = WholeSecond(now);
    const QDateTime mark = Read();
    const QDateTime since = mark.isValid() ? mark.addSecs(1) : QDateTime(now.date(), QTime(0, 0));
    return since < current ? since : current;
}
