# Shared by the benchmark scripts (sourced): the build, the generated tree,
# the output folder, the program and the floor walk with its thread count.
cd "$(dirname "${BASH_SOURCE[0]}")/.."
BUILD=${BUILD:-build}
TREE=${TREE:-/tmp/kelvane-bench-tree}
OUT=bench/out
mkdir -p "$OUT"
DROMLET="$PWD/$BUILD/bin/dromlet"
FLOOR="$PWD/$BUILD/bin/floor_walk"
THREADS=$((8 * $(nproc)))
