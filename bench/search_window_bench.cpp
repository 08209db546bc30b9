// The search window's result lists at 100,000 rows, with a tree view
// attached as in the window: adding the rows in batches, sorting by size and
// by name, checking every row.
#include "views/SearchResultModel.h"

#include <QApplication>
#include <QTreeView>
#include <benchmark/benchmark.h>

using namespace kelvane;

namespace {

constexpr int RowCount = 100000;
constexpr int BatchSize = 5000; // about what 500 ms of a fast search delivers

// Builds rows first to first + count - 1. Names step by i × 7919 mod RowCount, so they are not in
// order, and paths cycle over 97 folders. For example, i = 1 gives file7919.dat in /data/folder1/
// with size 104729 × 1024.
std::vector<std::unique_ptr<TFileData>> MakeRows(int first, int count)
{
    std::vector<std::unique_ptr<TFileData>> rows;
    rows.reserve(size_t(count));
    for (int i = first; i < first + count; ++i) {
        auto row = std::make_unique<TFileData>();
        row->Name = "file" + std::to_string((i * 7919) % RowCount) + ".dat";
        row->Path = "/data/folder" + std::to_string(i % 97) + "/";
        row->Size = int64_t((i * 104729) % 1000003) * 1024;
        row->Available = true;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Results and Display are declared before Model, so they are constructed first and Model is handed
// live objects. View is declared last, so it is destroyed before the model it shows.
struct TFilledList {
    TFilledList()
        : Model(Results, 0, Display)
    {
        View.setModel(&Model);
        View.setUniformRowHeights(true);
        View.setSelectionMode(QAbstractItemView::ExtendedSelection);
        View.setSelectionBehavior(QAbstractItemView::SelectRows);
        View.resize(800, 600);
        // Filled in 20 batches of 5,000, the same way AddInBatches adds them, but outside any
        // timing.
        for (int first = 0; first < RowCount; first += BatchSize)
            Model.AddRows(MakeRows(first, BatchSize), false);
    }
    TSearchResults Results;
    TSearchDisplay Display;
    TSearchResultModel Model;
    QTreeView View;
};

void AddInBatches(benchmark::State& state)
{
    for (auto _ : state) {
        // Making the model, the view and the rows is kept out of the timing; only the AddRows
        // calls are measured.
        state.PauseTiming();
        TSearchResults results;
        TSearchDisplay display;
        TSearchResultModel model(results, 0, display);
        QTreeView view;
        view.setModel(&model);
        view.setUniformRowHeights(true);
        std::vector<std::vector<std::unique_ptr<TFileData>>> batches;
        for (int first = 0; first < RowCount; first += BatchSize)
            batches.push_back(MakeRows(first, BatchSize));
        state.ResumeTiming();
        for (auto& batch : batches)
            model.AddRows(std::move(batch), false);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(AddInBatches)->Unit(benchmark::kMillisecond);

void SortBy(benchmark::State& state)
{
    TFilledList list;
    Qt::SortOrder order = Qt::AscendingOrder;
    for (auto _ : state) {
        list.Model.sort(int(state.range(0)), order);
        // The order alternates, so each iteration really reorders the rows instead of sorting rows
        // that are already sorted.
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
}
// Columns 2 and 0, which the file header names as sorting by size and by name.
BENCHMARK(SortBy)->Arg(2)->Arg(0)->ArgNames({"column"})->Unit(benchmark::kMillisecond);

void CheckAll(benchmark::State& state)
{
    TFilledList list;
    bool checked = true;
    for (auto _ : state) {
        // Alternates between checking and unchecking, so every call changes every row.
        list.Model.SetAllChecked(checked);
        checked = !checked;
    }
}
BENCHMARK(CheckAll)->Unit(benchmark::kMillisecond);

void CheckSelected(benchmark::State& state)
{
    TFilledList list;
    list.View.selectAll();
    const QModelIndexList selected = list.View.selectionModel()->selectedRows();
    // selectAll through the view must cover all 100,000 rows; otherwise the timing would cover
    // fewer rows than intended.
    if (selected.size() != RowCount)
        state.SkipWithError("not every row was selected");
    bool checked = true;
    for (auto _ : state) {
        list.Model.SetChecked(selected, checked);
        checked = !checked;
    }
}
BENCHMARK(CheckSelected)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform must be chosen before QApplication is constructed, so the benchmark
    // runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
