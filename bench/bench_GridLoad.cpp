// A full list reload and a header-click sort at 10,000 rows, through a shown view.
#include "grid/TVirtualTreeAdapter.h"
#include "grid/TVirtualTreeView.h"

#include <QApplication>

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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
