#!/usr/bin/env bash
# Runs every benchmark of the project; see README "Performance".
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
echo "== listing primitive (ns per entry, ours next to readdir + fstatat)"
"./$BUILD/bin/listing_bench" --benchmark_counters_tabular=true
echo "== scan"
BUILD=$BUILD bash bench/scan_bench.sh
if [ "$(id -u)" -eq 0 ]; then
    echo "== cold-cache scans (caches dropped before every run)"
    BUILD=$BUILD bash bench/cold_bench.sh
fi
echo "== duplicates by content"
BUILD=$BUILD bash bench/duplicates_bench.sh
echo "== file search (biggest, oldest and temporary files of the generated tree, against the floor walk)"
BUILD=$BUILD bash bench/search_bench.sh
echo "== ncdu exports"
BUILD=$BUILD bash bench/ncdu_bench.sh
echo "== tree view"
"./$BUILD/bin/tree_view_bench"
echo "== details list (longest event-loop stall while a folder of 100,000 files is listed; under 50 ms)"
"./$BUILD/bin/details_listing_bench"
echo "== treemap (200,000 files laid out and drawn offscreen; under 300 ms)"
"./$BUILD/bin/treemap_bench"
