#!/usr/bin/env bash
# Cold-cache scans: the page, dentry and inode caches are dropped before
# every run (as root), and the commands alternate run by run, so that a
# drift of the machine touches them all alike. Ours, the floor walk at 2, 8
# and 32 threads, ncdu, du and gdu, on the generated tree and on /usr;
# prints each median and its ratio to ours.
set -euo pipefail
source "$(dirname "$0")/common.sh"
RUNS=${RUNS:-5}
if [ "$(id -u)" -ne 0 ]; then
    echo "cold_bench.sh drops the kernel's caches and must run as root" >&2
    exit 1
fi
XDG_DATA_HOME=$(mktemp -d)
export XDG_CONFIG_HOME="$PWD/$OUT/config" XDG_DATA_HOME
trap 'rm -rf "$XDG_DATA_HOME"' EXIT
python3 bench/make_tree.py "$TREE"

measure() { # label target
    local label=$1 target=$2 round
    rm -f "$OUT"/cold-"$label"-*.json
    # One run of each command per round: the commands alternate.
    for round in $(seq "$RUNS"); do
        hyperfine -N --runs 1 --prepare "sh -c 'sync; echo 3 > /proc/sys/vm/drop_caches'" \
            --export-json "$OUT/cold-$label-$round.json" \
            -n dromlet "$DROMLET /NOGUI $target" \
            -n "floor 2" "$FLOOR $target 2" \
            -n "floor 8" "$FLOOR $target 8" \
            -n "floor 32" "$FLOOR $target 32" \
            -n ncdu "ncdu -0 -x -o /dev/null $target" \
            -n du "du -sx $target" \
            -n gdu "gdu -n -x $target" >/dev/null
    done
    python3 - "cold $label" "$OUT"/cold-"$label"-*.json <<'PY'
import json, statistics, sys
runs = {}
for f in sys.argv[2:]:
    for r in json.load(open(f))["results"]:
        runs.setdefault(r["command"], []).append(r["mean"])
medians = {name: statistics.median(times) for name, times in runs.items()}
ours = medians["dromlet"]
print(f"{sys.argv[1]} ({len(sys.argv) - 2} rounds):")
for name, median in medians.items():
    print(f"  {name:9s} {median*1000:8.1f} ms   {median/ours:5.2f}x ours")
PY
}

measure tree "$TREE"
measure usr /usr
