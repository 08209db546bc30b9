#!/usr/bin/env bash
# File search speed: the biggest, oldest and temporary files of the
# generated tree (results saved to /dev/null), side by side with the scan and
# the floor walk, warm cache. Prints each median and its ratio to the floor.
set -euo pipefail
source "$(dirname "$0")/common.sh"
RUNS=${RUNS:-3}
# Settings of their own: the three search types on, the others off.
CONFIG=$(mktemp -d)
# A fresh data folder: every scan appends to the history file.
XDG_DATA_HOME=$(mktemp -d)
export XDG_DATA_HOME
trap 'rm -rf "$CONFIG" "$XDG_DATA_HOME"' EXIT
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
# These machines drift by 10-25 % within minutes: the search, the scan and
# the floor walk are timed in short rounds side by side, and each round's
# ratio to its own floor counts. The processor time (user + system) is less
# affected by other load and is shown as well.
ROUNDS=${ROUNDS:-5}
rm -f "$OUT"/search-*.json
for round in $(seq "$ROUNDS"); do
    hyperfine -N --warmup 1 --runs "$RUNS" --export-json "$OUT/search-$round.json" \
        -n search "$DROMLET /NOGUI /SEARCH:Start $TREE /SAVE /dev/null" \
        -n scan "$DROMLET /NOGUI $TREE" \
        -n floor "$FLOOR $TREE $THREADS" >/dev/null
done
python3 - "$OUT"/search-*.json <<'PY'
import json, statistics, sys
rounds = [{r["command"]: r for r in json.load(open(f))["results"]} for f in sys.argv[1:]]
median = statistics.median
for name in ("search", "scan", "floor"):
    wall = median([r[name]["median"] for r in rounds])
    ratio = median([r[name]["median"] / r["floor"]["median"] for r in rounds])
    cpu = median([(r[name]["user"] + r[name]["system"]) / (r["floor"]["user"] + r["floor"]["system"]) for r in rounds])
    print(f"  {name:8s} {wall*1000:8.1f} ms   {ratio:5.2f}x the floor (processor time {cpu:4.2f}x)")
PY
