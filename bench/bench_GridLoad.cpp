// A full list reload and a header-click sort at 10,000 rows, through a shown view, and
// LoadPlanList from a real plan.dll of 10,000 plans (goal: under 50 ms).
#include "BenchMain.h"
#include "GHelper/AppFilePath.h"
#include "GHelper/Sqlite/PlanRecords.h"
#include "GHelper/Sqlite/SqliteHelper.h"
#include "PlanDatabase.h"
#include "grid/TVirtualTreeAdapter.h"
#include "grid/TVirtualTreeView.h"
#include "lists/ListLoaders.h"
#include "lists/MainLists.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kColumns = 11;

void declareColumns(TVirtualTreeAdapter &adapter)
{
    adapter.BeginUpdate();
    adapter.ClearColumns();
    for (int c = 0; c < kColumns; ++c)
        adapter.AddColumn(QStringLiteral("列%1").arg(c), 90, c != 1);
    adapter.EndUpdate();
}

// The list loaders' pattern: one batch, cell 0 the serial number, then the fields.
void load(TVirtualTreeAdapter &adapter, int rows)
{
    adapter.BeginUpdate();
    adapter.Clear();
    adapter.AddRows(rows);
    for (int r = 0; r < rows; ++r) {
        adapter.SetCell(0, r, QString::number(r + 1));
        for (int c = 1; c < kColumns; ++c)
            adapter.SetCell(c, r, QStringLiteral("%1-%2").arg((r * 7919) % rows).arg(c));
    }
    adapter.EndUpdate();
}

void BM_ReloadShownList(benchmark::State &state)
{
    TVirtualTreeAdapter adapter(true);
    TVirtualTreeView view;
    view.Bind(&adapter);
    declareColumns(adapter);
    view.resize(1000, 600);
    view.show();
    const int rows = int(state.range(0));
    for (auto _ : state) {
        load(adapter, rows);
        QApplication::processEvents(); // layout and paint
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ReloadShownList)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_HeaderClickSort(benchmark::State &state)
{
    TVirtualTreeAdapter adapter(true);
    TVirtualTreeView view;
    view.Bind(&adapter);
    declareColumns(adapter);
    view.show();
    const int rows = int(state.range(0));
    load(adapter, rows);
    adapter.SetFocusedRow(rows / 2);
    int column = 0;
    for (auto _ : state) {
        adapter.HeaderClick(column, Qt::LeftButton);
        column = (column + 1) % kColumns;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_HeaderClickSort)->Arg(10000)->Unit(benchmark::kMillisecond);

// A program folder whose plan.dll holds `plans` daily plans; the database layer points at it.
class PlanFolder
{
public:
    explicit PlanFolder(int plans)
    {
        WritePlanDatabase(QDir(FDir.path()).filePath(SqliteHelper::DbFile), plans,
                          PlanKindText(PlanKind::Daily));
        SetAppFolder(FDir.path());
    }
    ~PlanFolder() { SetAppFolder(QString()); }

private:
    QTemporaryDir FDir;
};

// The query, reading every row and filling the adapter; nothing shows it.
void BM_LoadPlanList(benchmark::State &state)
{
    const int rows = int(state.range(0));
    PlanFolder folder(rows);
    TVirtualTreeAdapter adapter(true);
    TMainLists::SetupPlanColumns(adapter);
    const QString kind = PlanKindText(PlanKind::Daily);
    for (auto _ : state)
        if (!LoadPlanList(adapter, kind))
            state.SkipWithError("load failed");
    if (adapter.GetRowCount() != rows)
        state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_LoadPlanList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same through a shown list view, with the layout and paint that follow.
void BM_LoadPlanListShown(benchmark::State &state)
{
    const int rows = int(state.range(0));
    PlanFolder folder(rows);
    TVirtualTreeAdapter adapter(true);
    TVirtualTreeView view;
    view.Bind(&adapter);
    TMainLists::SetupPlanColumns(adapter);
    view.resize(1000, 600);
    view.show();
    QApplication::processEvents();
    const QString kind = PlanKindText(PlanKind::Daily);
    for (auto _ : state) {
        if (!LoadPlanList(adapter, kind))
            state.SkipWithError("load failed");
        QApplication::processEvents(); // layout and paint
    }
    if (adapter.GetRowCount() != rows)
        state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_LoadPlanListShown)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return RunBenchmarks<QApplication>(argc, argv);
}
