// One pass of the due-plan scan over N enabled plans spread over the four kinds, with a few
// holidays, as the 333 ms timer runs it. Goal: under 1 ms at 10,000 plans.
#include "BenchMain.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "common/FakeClock.h"
#include "lists/MainLists.h"
#include "schedule/DuePlanScan.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

void AddRow(TVirtualTreeAdapter &list, const QStringList &cells)
{
    list.AddRows(1);
    const int row = list.GetRowCount() - 1;
    for (int c = 0; c < cells.size(); ++c)
        list.SetCell(c, row, cells[c]);
}

// N plans with begin times spread over the day; every fourth has a limit range. Once-only
// plans are dated tomorrow, so a pass never writes to the database.
void Fill(TMainLists &lists, int n)
{
    const QString kinds[] = {PlanKindText(PlanKind::Once), PlanKindText(PlanKind::Daily),
                             PlanKindText(PlanKind::Weekly), PlanKindText(PlanKind::Monthly)};
    const QString playDates[] = {QStringLiteral("2015-03-19"), QStringLiteral("每天"),
                                 QStringLiteral("一、三、五"), QStringLiteral("每月18号")};
    TVirtualTreeAdapter *lists4[] = {&lists.vstOnce, &lists.vstDay, &lists.vstWeek,
                                     &lists.vstMonth};
    for (int i = 0; i < n; ++i) {
        const int k = i % 4;
        const QString begin =
            QTime(0, 0).addSecs((i * 86400LL / n) % 86400).toString(PlanText::TimeFormat);
        const bool limited = i % 16 < 4;
        AddRow(*lists4[k],
               {QString::number(lists4[k]->GetRowCount() + 1), QString::number(i + 1), kinds[k],
                PlanStatusText(PlanStatus::Enabled), QStringLiteral("计划%1").arg(i), playDates[k],
                begin, begin, QStringLiteral("/music/bell%1.mp3").arg(i),
                limited ? QStringLiteral("2015-07-01") : PlanText::NoLimit,
                limited ? QStringLiteral("2015-08-31") : PlanText::NoLimit});
    }
    for (int h = 0; h < 5; ++h)
        AddRow(lists.vstHoliday,
               {QString::number(h + 1), QString::number(h + 1),
                PlanStatusText(h % 2 ? PlanStatus::Disabled : PlanStatus::Enabled),
                QStringLiteral("假期%1").arg(h), QStringLiteral("2015-0%1-01").arg(h + 4),
                QStringLiteral("2015-0%1-07").arg(h + 4)});
}

void BM_ScanPass(benchmark::State &state)
{
    FakeClock clock(QDateTime(QDate(2015, 3, 18), QTime(6, 0, 0)));
    TMainLists lists;
    lists.SetupColumns();
    Fill(lists, int(state.range(0)));
    TDuePlanScan scan(lists);
    qint64 queued = 0;
    for (auto _ : state) {
        clock.AdvanceMs(333); // as the timer runs it: plans fall due now and then
        scan.tmrCheckPlanTimer();
        if (lists.vstPlaying.GetRowCount() > 0) {
            state.PauseTiming();
            queued += lists.vstPlaying.GetRowCount();
            lists.vstPlaying.Clear();
            state.ResumeTiming();
        }
    }
    state.counters["queued"] = double(queued);
}
BENCHMARK(BM_ScanPass)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QCoreApplication>(argc, argv);
}
