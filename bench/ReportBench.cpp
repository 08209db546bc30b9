// Loading a report in one pass and in parts side by side, and writing it
// (Google Benchmark). Usage: report_bench <report.xml> [benchmark options]
#include "reports/XMLReportReader.h"
#include "reports/XMLReportWriter.h"
#include "scan/Roots.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The report path taken from the command line; main sets it before any benchmark runs.
QString g_report;

void LoadReport(benchmark::State& state)
{
    // Registered with 1 and 0, so the same report is loaded through LoadXMLReport with each of
    // those part counts.
    const int parts = int(state.range(0));
    for (auto _ : state) {
        // A fresh TRoots in each iteration, so every load starts from an empty set of roots.
        kelvane::TRoots roots;
        QString error;
        kelvane::TRoot* root = kelvane::LoadXMLReport(roots, g_report, &error, {}, parts);
        // A failed load marks the benchmark as errored with the loader's message and ends its
        // loop.
        if (!root) {
            state.SkipWithError(error.toUtf8().constData());
            break;
        }
        benchmark::DoNotOptimize(root);
    }
}
BENCHMARK(LoadReport)->ArgName("parts")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void SaveReport(benchmark::State& state)
{
    // The report is loaded once, outside the timed loop, so only saving is measured; each
    // iteration overwrites copy.xml in a temporary folder.
    kelvane::TRoots roots;
    QString error;
    kelvane::TRoot* root = kelvane::LoadXMLReport(roots, g_report, &error);
    QTemporaryDir dir;
    for (auto _ : state) {
        // error holds either the load's message (root is null) or the save's non-empty result;
        // either one stops the run.
        if (!root || !(error = kelvane::SaveXMLReport(*root, dir.filePath("copy.xml"))).isEmpty()) {
            state.SkipWithError(error.toUtf8().constData());
            break;
        }
    }
}
BENCHMARK(SaveReport)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Initialize strips the options it recognises from argv, so afterwards argv[1] is the report
    // path.
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: report_bench <report.xml> [benchmark options]\n");
        return 2;
    }
    g_report = QString::fromLocal8Bit(argv[1]);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
