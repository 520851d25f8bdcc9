/*
 * Marks the plans whose music file has a problem. The constructor arms a single-shot timer for
 * just after the next midnight, and each firing runs Check and then arms it again. Check walks the
 * four plan lists and asks TrackFileProblem once per distinct path across all of them. It then
 * replaces each list's notes for the music column.
 */
#include "lists/MissingMusicCheck.h"

#include "GHelper/Sqlite/PlanRecords.h"
#include "lists/MainLists.h"
#include "platform/Clock.h"
#include "schedule/Track.h"

#include <QHash>
#include <QTimer>

TMissingMusicCheck::TMissingMusicCheck(TMainLists &lists, QObject *parent)
    : QObject(parent)
    , FLists(lists)
    , FDayTimer(new QTimer(this))
{
    FDayTimer->setSingleShot(true);
    connect(FDayTimer, &QTimer::timeout, this, [this] {
        Check();
        ArmDayTimer();
    });
    ArmDayTimer();
}

void TMissingMusicCheck::ArmDayTimer()
{
    // A little after midnight, by the program's clock; a clock step only moves the check.
    const QDateTime now = Clock::CurrentDateTime();
    const QDateTime next(now.date().addDays(1), QTime(0, 0, 1));
    // The timer is re-armed from the clock on each firing rather than repeating, so a clock change
    // moves the next check. At 10:00:00 the wait is 14 h 0 min 1 s, and the bounds keep it between
    // 1 s and 25 h.
    FDayTimer->start(int(qBound(qint64(1000), now.msecsTo(next), qint64(25) * 3600 * 1000)));
}

int TMissingMusicCheck::Check()
{
    QHash<QString, QString> problems; // every path seen in this check, with its problem
    int missing = 0;
    for (TVirtualTreeAdapter *list :
         {&FLists.vstOnce, &FLists.vstDay, &FLists.vstWeek, &FLists.vstMonth}) {
        QHash<QString, QString> notes;
        for (int row = 0, n = list->GetRowCount(); row < n; ++row) {
            const TGridData *data = list->GetRow(row);
            if (!data)
                continue;
            const QString &path = data->Cells[PlanCol::MusicUrl];
            auto known = problems.constFind(path);
            if (known == problems.cend())
                known = problems.insert(path, TrackFileProblem(path));
            if (known->isEmpty())
                continue;
            // Plans that share a missing path each count, so two plans on one absent file make
            // missing 2.
            ++missing;
            notes.insert(path, *known);
        }
        list->SetCellNotes(PlanCol::MusicUrl, std::move(notes));
    }
    FMissing = missing;
    if (missing > 0)
        emit Report(QStringLiteral("有 %1 个计划的音乐文件不存在或无法读取（播放内容以红色标出）")
                        .arg(missing));
    return missing;
}
