#!/usr/bin/env bash
# File search speed: the biggest, oldest and temporary files of the
# generated tree (results saved to /dev/null), side by side with the floor
# walk, warm cache. Prints each median and the search's ratio to the floor.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
TREE=${TREE:-/tmp/kelvane-bench-tree}
RUNS=${RUNS:-10}
OUT=bench/out
mkdir -p "$OUT"
DROMLET="$PWD/$BUILD/bin/dromlet"
FLOOR="$PWD/$BUILD/bin/floor_walk"
THREADS=$((8 * $(nproc)))
# Settings of their own: the three search types on, the others off.
CONFIG=$(mktemp -d)
trap 'rm -rf "$CONFIG"' EXIT
mkdir -p "$CONFIG/Brask Software"
cat > "$CONFIG/Brask Software/Kelvane Professional.conf" <<'CONF'
[FileSearch]
Biggest=1
Oldest=1
Temporary=1
Internet=0
Duplicates=0
CONF
export XDG_CONFIG_HOME="$CONFIG"

python3 bench/make_tree.py "$TREE"
hyperfine -N --warmup 2 --runs "$RUNS" --export-json "$OUT/search.json" \
    -n search "$DROMLET /NOGUI /SEARCH:Start $TREE /SAVE /dev/null" \
    -n floor "$FLOOR $TREE $THREADS" >/dev/null
python3 - "$OUT/search.json" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
floor = results["floor"]
for name, median in results.items():
    print(f"  {name:8s} {median*1000:8.1f} ms   {median/floor:5.2f}x the floor")
PY
