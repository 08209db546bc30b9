#!/usr/bin/env bash
# ncdu exports: reading ours against "ncdu -f file -o /dev/null" side by
# side, on the export ncdu writes of the scan benchmark's tree and on two
# larger synthetic ones (2 and 10 million files); writing (/NCDU, also with
# /KEEPFILES) against "ncdu -o" on the tree; and the peak memory of reading
# an export of ten million files, which holds the tree of folders only.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
TREE=${TREE:-/tmp/kelvane-bench-tree}
RUNS=${RUNS:-10}
FILES=${FILES:-2000000}
OUT=bench/out
WORK=${WORK:-/tmp/kelvane-ncdu-bench}
mkdir -p "$OUT" "$WORK"
DROMLET="$PWD/$BUILD/bin/dromlet"
XDG_DATA_HOME=$(mktemp -d)
export XDG_CONFIG_HOME="$PWD/$OUT/config" XDG_DATA_HOME

python3 bench/make_tree.py "$TREE"
ncdu --ignore-config -0 -o "$WORK/tree.ncdu" "$TREE"
python3 bench/make_ncdu_export.py "$WORK/big.ncdu" "$FILES" 20000

ratio() { # json label
    python3 - "$1" "$2" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
ours = results["dromlet"]
print(f"{sys.argv[2]}:")
for name, median in results.items():
    print(f"  {name:11s} {median*1000:8.1f} ms   {median/ours:5.2f}x ours")
PY
}

python3 bench/make_ncdu_export.py "$WORK/ten-million.ncdu" 10000000 20000
for export in tree big ten-million; do
    FILE="$WORK/$export.ncdu"
    runs=$RUNS
    [ "$export" = ten-million ] && runs=3
    hyperfine -N --warmup 1 --runs "$runs" --export-json "$OUT/ncdu-read-$export.json" \
        -n dromlet "$DROMLET /NOGUI /OPEN $FILE" \
        -n ncdu "ncdu --ignore-config -0 -f $FILE -o /dev/null" >/dev/null
    ratio "$OUT/ncdu-read-$export.json" "reading $export.ncdu ($(du -h "$FILE" | cut -f1))"
done

hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$OUT/ncdu-write.json" \
    -n dromlet "$DROMLET /NOGUI /NCDU /dev/shm/kelvane-bench.ncdu $TREE" \
    -n "/KEEPFILES" "$DROMLET /NOGUI /KEEPFILES /NCDU /dev/shm/kelvane-bench.ncdu $TREE" \
    -n ncdu "ncdu --ignore-config -0 -x -o /dev/shm/ncdu-bench.ncdu $TREE" >/dev/null
ratio "$OUT/ncdu-write.json" "scanning the tree and writing its export"
rm -f /dev/shm/kelvane-bench.ncdu /dev/shm/ncdu-bench.ncdu

# Memory: ten million files in as many folders as above take no more than
# two million do, beyond the folders themselves.
peak() { /usr/bin/time -f %M "$DROMLET" /NOGUI /OPEN "$1" 2>&1 >/dev/null | tail -1; }
echo "peak memory reading $FILES files: $(peak "$WORK/big.ncdu") KB; 10,000,000 files: $(peak "$WORK/ten-million.ncdu") KB (20,000 folders each)"
rm -f "$WORK/ten-million.ncdu"
