#!/usr/bin/env bash
# Duplicates by content, side by side with jdupes, rdfind and fdupes, on
# /usr/share and on a generated tree with planted near-duplicates (equal
# sizes, different first, middle or last block), warm cache. Checks that
# every tool finds the same groups, then prints each median and its ratio to
# ours. The peers are installed here when missing (apt-get, as root).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
TREE=${TREE:-/tmp/kelvane-duplicates-tree}
RUNS=${RUNS:-5}
OUT=bench/out
mkdir -p "$OUT"
OURS="$PWD/$BUILD/bin/duplicates_bench"

missing=()
for tool in jdupes rdfind fdupes; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" >/dev/null
    else
        echo "needs: ${missing[*]} (apt-get install ${missing[*]})" >&2
        exit 1
    fi
fi

python3 bench/make_duplicates_tree.py "$TREE"

# Empty files are left out everywhere (minimum size 1 byte, fdupes -n,
# jdupes' and rdfind's default); groups are compared as sets of files
# (device and inode), so hard links count once whichever name a tool lists.
compare() { # label folder
    local label=$1 folder=$2
    "$OURS" --min-size 1 "$folder" >"$OUT/$label-ours.txt"
    jdupes -r -q "$folder" >"$OUT/$label-jdupes.txt"
    fdupes -r -q -n "$folder" >"$OUT/$label-fdupes.txt"
    rdfind -dryrun true -outputname "$OUT/$label-rdfind.txt" "$folder" >/dev/null
    python3 - "$OUT" "$label" <<'PY'
import os, sys
out, label = sys.argv[1], sys.argv[2]

def key(path):
    st = os.lstat(path)
    return (st.st_dev, st.st_ino)

def groups_from_blocks(name):
    text = open(f"{out}/{label}-{name}.txt", "rb").read()
    groups = []
    for block in text.split(b"\n\n"):
        paths = [p for p in block.split(b"\n") if p]
        if paths:
            groups.append(paths)
    return groups

def groups_from_rdfind():
    groups = {}
    for line in open(f"{out}/{label}-rdfind.txt", "rb"):
        if line.startswith(b"#"):
            continue
        fields = line.rstrip(b"\n").split(b" ", 7)
        groups.setdefault(abs(int(fields[1])), []).append(fields[7])
    return list(groups.values())

def as_sets(groups):
    sets = set()
    for paths in groups:
        files = frozenset(key(p) for p in paths)
        if len(files) > 1:
            sets.add(files)
    return sets

ours = as_sets(groups_from_blocks("ours"))
print(f"{label}: ours {len(ours)} groups")
for name, groups in (("jdupes", groups_from_blocks("jdupes")), ("fdupes", groups_from_blocks("fdupes")),
                     ("rdfind", groups_from_rdfind())):
    theirs = as_sets(groups)
    verdict = "same groups" if theirs == ours else f"DIFFERENT: {len(theirs - ours)} only theirs, {len(ours - theirs)} only ours"
    print(f"  {name:7s} {len(theirs)} groups, {verdict}")
    for files in list(theirs - ours)[:5] + list(ours - theirs)[:5]:
        print("    ", sorted(files))
PY
}

# The program itself: an unattended search for duplicates by content only
# (minimum 1 KB: the search's unit), results saved.
CONFIG=$(mktemp -d)
trap 'rm -rf "$CONFIG"' EXIT
mkdir -p "$CONFIG/Brask Software"
printf '%s\n' "[FileSearch]" HoursSpin=0 Biggest=0 Oldest=0 Temporary=0 Internet=0 Duplicates=1 \
    DuplicatesCompareType=1 DuplicatesMinSize=1 >"$CONFIG/Brask Software/Kelvane Professional.conf"
PROGRAM="env XDG_CONFIG_HOME=$CONFIG $PWD/$BUILD/bin/dromlet /NOGUI /SEARCH:Start"

measure() { # label folder [prefix]
    local label=$1 folder=$2 prefix=${3:-}
    hyperfine -N --warmup 2 --runs "$RUNS" --export-json "$OUT/duplicates-$label.json" \
        -n ours "$prefix$OURS --quiet --min-size 1 $folder" \
        -n dromlet "$prefix$PROGRAM $folder /SAVE $OUT/duplicates-$label-saved.txt" \
        -n jdupes "${prefix}jdupes -r -q $folder" \
        -n rdfind "${prefix}rdfind -dryrun true -makeresultsfile false $folder" \
        -n fdupes "${prefix}fdupes -r -q -n $folder" >/dev/null
    python3 bench/medians.py "$OUT/duplicates-$label.json" "$label" ours
}

compare usr-share /usr/share
compare tree "$TREE"
measure usr-share /usr/share
measure tree "$TREE"
# One core: what the reading threads add.
measure tree-1core "$TREE" "taskset -c 0 "
hyperfine -N --warmup 2 --runs "$RUNS" --export-json "$OUT/duplicates-threads.json" \
    -n "two threads" "$OURS --quiet --min-size 1 --threads 2 $TREE" \
    -n "one thread" "$OURS --quiet --min-size 1 --threads 1 $TREE" >/dev/null
python3 bench/medians.py "$OUT/duplicates-threads.json" "reading threads" "two threads"

# Memory: a million candidates as a large search adds them.
BASE=$(/usr/bin/time -f %M "$OURS" --synthetic 0 2>&1 >/dev/null | tail -1)
PEAK=$(/usr/bin/time -f %M "$OURS" --synthetic 1000000 2>&1 >/dev/null | tail -1)
echo "memory: $(( (PEAK - BASE) * 1024 / 1000000 )) bytes per candidate, names and folders included"
