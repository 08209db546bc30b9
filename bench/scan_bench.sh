#!/usr/bin/env bash
# Scan speed and memory, side by side with ncdu, gdu, du and the floor walk,
# on the generated tree and on /usr, warm cache. Prints each median, its
# ratio to ours, the single-core times and the memory the scan adds.
set -euo pipefail
source "$(dirname "$0")/common.sh"
RUNS=${RUNS:-10}
# A fresh data folder: every scan appends to the history file, which would
# otherwise grow with each run of this script and cost time and memory.
XDG_DATA_HOME=$(mktemp -d)
export XDG_CONFIG_HOME="$PWD/$OUT/config" XDG_DATA_HOME

python3 bench/make_tree.py "$TREE"
FOLDERS=$(find "$TREE" -type d | wc -l)

measure() { # label target prefix
    local label=$1 target=$2 prefix=$3
    hyperfine -N --warmup 2 --runs "$RUNS" --export-json "$OUT/$label.json" \
        -n dromlet "$prefix$DROMLET /NOGUI $target" \
        -n ncdu "${prefix}ncdu -0 -x -o /dev/null $target" \
        -n gdu "${prefix}gdu -n -x $target" \
        -n du "${prefix}du -sx $target" \
        -n floor "$prefix$FLOOR $target $THREADS" >/dev/null
    python3 bench/medians.py "$OUT/$label.json" "$label" dromlet
}

measure tree "$TREE" ""
measure usr /usr ""
measure tree-1core "$TREE" "taskset -c 0 "
python3 - "$OUT/tree.json" "$OUT/tree-1core.json" <<'PY'
import json, sys
two = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
one = {r["command"]: r["median"] for r in json.load(open(sys.argv[2]))["results"]}
print(f"scaling on the tree: {one['dromlet']/two['dromlet']:.2f}x faster on all cores than on one")
PY

EMPTY=$(mktemp -d)
rss() { /usr/bin/time -f %M "$DROMLET" /NOGUI "$1" 2>&1 >/dev/null | tail -1; }
BASE=$(rss "$EMPTY")
for grouping in "/GroupExtensions false /GroupUsers false" "/GroupExtensions true /GroupUsers false" "/GroupExtensions true /GroupUsers true"; do
    PEAK=$(/usr/bin/time -f %M "$DROMLET" /NOGUI $grouping "$TREE" 2>&1 >/dev/null | tail -1)
    echo "memory ($grouping): peak $((PEAK)) KB, empty $BASE KB, $(( (PEAK - BASE) * 1024 / FOLDERS )) bytes per folder ($FOLDERS folders)"
done
rmdir "$EMPTY"
# Scan time with each grouping, against the floor.
hyperfine -N --warmup 2 --runs "$RUNS" --export-json "$OUT/grouping.json" \
    -n "grouping off" "$DROMLET /NOGUI /GroupExtensions false /GroupUsers false $TREE" \
    -n "extensions" "$DROMLET /NOGUI /GroupExtensions true /GroupUsers false $TREE" \
    -n "extensions and owners" "$DROMLET /NOGUI /GroupExtensions true /GroupUsers true $TREE" \
    -n floor "$FLOOR $TREE $THREADS" >/dev/null
python3 - "$OUT/grouping.json" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
floor = results.pop("floor")
for name, median in results.items():
    print(f"time ({name}): {median*1000:.1f} ms, {median/floor:.2f}x the floor")
PY

# Reports: writing adds to the scan, loading should take a fraction of it.
REPORT="$OUT/tree-report.xml"
# The same report written to a file system in memory: what the program
# costs without the disk's share (syncing, allocating and freeing blocks).
MEMORY_DIR=/dev/shm
[ -d "$MEMORY_DIR" ] && [ -w "$MEMORY_DIR" ] || MEMORY_DIR=$OUT
MEMORY_REPORT="$MEMORY_DIR/kelvane-tree-report-$$.xml"
trap 'rm -f "$MEMORY_REPORT"' EXIT
"$DROMLET" /NOGUI /XML "$REPORT" "$TREE"
# These machines drift by 10-25 % within minutes, more than writing costs:
# the four commands are timed in short rounds side by side, and each
# round's differences to its own scan are what count.
ROUNDS=${ROUNDS:-8}
rm -f "$OUT"/report-*.json
for round in $(seq "$ROUNDS"); do
    hyperfine -N --warmup 1 --runs 3 --export-json "$OUT/report-$round.json" \
        -n scan "$DROMLET /NOGUI $TREE" \
        -n scan+xml "$DROMLET /NOGUI /XML $OUT/tree-report-2.xml $TREE" \
        -n scan+xml-memory "$DROMLET /NOGUI /XML $MEMORY_REPORT $TREE" \
        -n load "$DROMLET /NOGUI /OPEN $REPORT" >/dev/null
done
python3 - "$REPORT" "$MEMORY_DIR" "$OUT"/report-*.json <<'PY'
import json, os, statistics, sys
mb = os.path.getsize(sys.argv[1]) / 1e6
rounds = [{x["command"]: x["median"] for x in json.load(open(f))["results"]} for f in sys.argv[3:]]
median = lambda values: statistics.median(values)
scan = median([r["scan"] for r in rounds])
write = median([r["scan+xml"] - r["scan"] for r in rounds])
memory = median([r["scan+xml-memory"] - r["scan"] for r in rounds])
load = median([r["load"] for r in rounds])
share = lambda key: median([(r[key] - r["scan"]) / r["scan"] * 100 for r in rounds])
print(f"report: {mb:.1f} MB; scan {scan*1000:.0f} ms (median of {len(rounds)} rounds)")
print(f"  writing: +{write*1000:.0f} ms ({share('scan+xml'):.0f} % of the scan, {mb/max(write,1e-9):.0f} MB/s)")
print(f"  writing to {sys.argv[2]}: +{memory*1000:.0f} ms ({share('scan+xml-memory'):.0f} % of the scan)")
print(f"  loading: {load*1000:.0f} ms ({median([r['load']/r['scan'] for r in rounds])*100:.0f} % of the scan, {mb/load:.0f} MB/s)")
PY
# In one process: one pass over the report against its parts side by side,
# and writing it.
"./$BUILD/bin/report_bench" "$REPORT" 2>/dev/null | grep Report
