#!/usr/bin/env bash
# Scan time of a chain of folders 50,000 levels deep, side by side with
# du -s, warm cache. Time that grows with depth squared shows here first;
# the aim is within 3x du.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
CHAIN=${CHAIN:-/tmp/kelvane-deep-chain}
DEPTH=${DEPTH:-50000}
RUNS=${RUNS:-5}
OUT=bench/out
mkdir -p "$OUT"
DROMLET="$PWD/$BUILD/bin/dromlet"
XDG_DATA_HOME=$(mktemp -d)
export XDG_CONFIG_HOME="$PWD/$OUT/config" XDG_DATA_HOME

# Made below an open descriptor, one level at a time: the paths are far
# beyond PATH_MAX. A file every hundred levels gives the scan something to count.
if [ ! -f "$CHAIN/.depth-$DEPTH" ]; then
    rm -rf "$CHAIN"
    python3 - "$CHAIN" "$DEPTH" <<'PY'
import os, sys
root, depth = sys.argv[1], int(sys.argv[2])
os.makedirs(root)
fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
for level in range(depth):
    os.mkdir("d", dir_fd=fd)
    if level % 100 == 0:
        os.close(os.open("f", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
    below = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
    os.close(fd)
    fd = below
os.close(fd)
PY
    touch "$CHAIN/.depth-$DEPTH"
fi

hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$OUT/deep.json" \
    -n dromlet "$DROMLET /NOGUI $CHAIN/d" \
    -n du "du -s $CHAIN/d" >/dev/null
python3 - "$OUT/deep.json" "$DEPTH" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
print(f"chain of {sys.argv[2]} levels:")
for name, median in results.items():
    print(f"  {name:8s} {median*1000:8.1f} ms   {median/results['du']:5.2f}x du")
PY
rm -rf "$XDG_DATA_HOME"
