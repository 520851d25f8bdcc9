// 导入 CSV of 1,000 and 10,000 weekly plans: what runs on the import's own thread (decoding,
// parsing and checking every row, one look at each music file) and what runs on the window's
// thread, where the bells are timed (comparing with the stored plans, the one transaction and
// the reload of the list), and how long the window's thread waits at most during the whole
// command.
#include "BenchMain.h"
#include "GHelper/AppFilePath.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "common/FakeDialogs.h"
#include "exchange/CsvImport.h"
#include "exchange/CsvImportCommand.h"
#include "grid/TVirtualTreeAdapter.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

// A file as the export writes it: names that need quoting, 20 music files, limits on some.
QByteArray weeklyCsv(int rows, const QString &musicFolder)
{
    QString text = QStringLiteral("序号,计划状态,计划名称,播放日期,开始时间,结束时间,播放内容,"
                                  "开始限制日期,结束限制日期\r\n");
    for (int i = 0; i < rows; ++i) {
        const int second = (i * 37) % 86000;
        text += QStringLiteral("%1,%2,\"第 %1 节,“上课”\",周一、三、五,%3,%4,%5/铃%6.mp3,%7\r\n")
                    .arg(i + 1)
                    .arg(i % 4 == 0 ? QStringLiteral("已禁用") : QStringLiteral("已启用"))
                    .arg(QTime(0, 0).addSecs(second).toString(QStringLiteral("HH:mm:ss")),
                         QTime(0, 0).addSecs(second + 30).toString(QStringLiteral("HH:mm:ss")),
                         musicFolder)
                    .arg(i % 20)
                    .arg(i % 8 == 0 ? QStringLiteral("2031-01-01,2031-02-01")
                                    : QStringLiteral("不限制,不限制"));
    }
    return "\xEF\xBB\xBF" + text.toUtf8();
}

struct Fixture
{
    QTemporaryDir music;
    QTemporaryDir program;
    explicit Fixture()
    {
        for (int i = 0; i < 20; ++i) {
            QFile f(music.filePath(QStringLiteral("铃%1.mp3").arg(i)));
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write a music file");
        }
        SetAppFolder(program.path());
    }
    ~Fixture() { SetAppFolder(QString()); }
    void FreshDatabase()
    {
        QFile::remove(QDir(program.path()).filePath(SqliteHelper::DbFile));
        if (!SqliteHelper::CreateDatabaseIfMissing(
                QDir(program.path()).filePath(SqliteHelper::DbFile)))
            qFatal("cannot create plan.dll");
    }
};

// The import's own thread: decode, parse and check every row.
void BM_ReadPlans(benchmark::State &state, bool gb18030)
{
    Fixture f;
    QByteArray bytes = weeklyCsv(int(state.range(0)), f.music.path());
    if (gb18030) {
        QStringEncoder gb("GB18030");
        bytes = gb(QString::fromUtf8(bytes.mid(3)));
    }
    for (auto _ : state) {
        const CsvImport::ReadResult read = CsvImport::ReadPlans(bytes, PlanKind::Weekly);
        if (read.Plans.size() != state.range(0))
            state.SkipWithError("rows refused");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK_CAPTURE(BM_ReadPlans, utf8, false)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadPlans, gb18030, true)->Arg(10000)->Unit(benchmark::kMillisecond);

// The window's thread: the store into an empty plan.dll and the reload of the list.
void BM_StoreAndReload(benchmark::State &state)
{
    Fixture f;
    const CsvImport::ReadResult read =
        CsvImport::ReadPlans(weeklyCsv(int(state.range(0)), f.music.path()), PlanKind::Weekly);
    TVirtualTreeAdapter list(true);
    TMainLists::SetupPlanColumns(list);
    for (auto _ : state) {
        state.PauseTiming();
        f.FreshDatabase();
        state.ResumeTiming();
        const DbValue<CsvImport::StoreResult> stored =
            CsvImport::StorePlans(PlanKind::Weekly, read);
        const DbResult loaded = LoadPlanList(list, PlanKindText(PlanKind::Weekly));
        if (!stored || !stored->Db || !loaded || list.GetRowCount() != state.range(0))
            state.SkipWithError("not stored");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StoreAndReload)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same file again: every row a duplicate, nothing written.
void BM_AllDuplicates(benchmark::State &state)
{
    Fixture f;
    f.FreshDatabase();
    const CsvImport::ReadResult read =
        CsvImport::ReadPlans(weeklyCsv(int(state.range(0)), f.music.path()), PlanKind::Weekly);
    if (!CsvImport::StorePlans(PlanKind::Weekly, read))
        state.SkipWithError("not stored");
    for (auto _ : state) {
        const DbValue<CsvImport::StoreResult> stored =
            CsvImport::StorePlans(PlanKind::Weekly, read);
        if (!stored || stored->Skipped != state.range(0))
            state.SkipWithError("not all skipped");
    }
}
BENCHMARK(BM_AllDuplicates)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole command on 10,000 rows, file to box: the longest wait of a 20 ms timer on the
// window's thread (where the scan's timers run) between the choice of the file and the box.
void BM_WindowThreadGap(benchmark::State &state)
{
    Fixture f;
    FakeDialogs boxes;
    const QString path = f.music.filePath(QStringLiteral("课表.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the file");
        file.write(weeklyCsv(int(state.range(0)), f.music.path()));
    }
    TVirtualTreeAdapter list(true);
    TMainLists::SetupPlanColumns(list);
    TCsvImportCommand command(list, PlanKind::Weekly);
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.FreshDatabase();
        boxes.Clear();
        boxes.Files.push_back(path);
        state.ResumeTiming();
        QElapsedTimer since;
        double gap = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(20);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            gap = std::max(gap, double(since.nsecsElapsed()) / 1e6);
            since.restart();
        });
        bool done = false;
        const auto c = QObject::connect(&command, &TCsvImportCommand::Finished,
                                        [&done](bool) { done = true; });
        since.start();
        tick.start();
        command.Start();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QObject::disconnect(c);
        if (boxes.Infos.size() != 1 || list.GetRowCount() != state.range(0))
            state.SkipWithError("not imported");
        worst = std::max(worst, gap);
    }
    state.counters["worst_gap_ms"] = worst;
}
BENCHMARK(BM_WindowThreadGap)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks<QCoreApplication>(argc, argv);
}
