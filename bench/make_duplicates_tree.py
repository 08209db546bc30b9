#!/usr/bin/env python3
"""Builds the duplicate benchmark's tree: unique files, groups of copies,
hard links, and sets of equal-size files that differ only in their first,
middle or last block, or between them. Reused when already complete."""
import os
import random
import sys

root = sys.argv[1] if len(sys.argv) > 1 else "/tmp/kelvane-duplicates-tree"
done = os.path.join(root, ".done")
if os.path.exists(done):
    sys.exit(0)
rng = random.Random(42)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def folder(i):
    return os.path.join(root, f"d{i % 40:02d}", f"s{i % 7}")


# Unique files: many sizes, mostly small, some large.
def size_of(weights, ranges):
    low, high = rng.choices(ranges, weights)[0]
    return rng.randint(low, high)


for i in range(20000):
    size = size_of([70, 25, 5], [(1, 4096), (4096, 65536), (65536, 1 << 20)])
    write(os.path.join(folder(i), f"unique-{i}.bin"), os.urandom(size))

# Groups of copies, with a hard link to some of them.
for g in range(400):
    size = size_of([50, 40, 10], [(1, 4096), (4096, 256 << 10), (1 << 20, 3 << 20)])
    data = os.urandom(size)
    paths = [os.path.join(folder(g * 7 + k), f"copy-{g}-{k}.dat") for k in range(rng.randint(2, 5))]
    for p in paths:
        write(p, data)
    if g % 10 == 0:
        os.link(paths[0], os.path.join(folder(g + 3), f"link-{g}.dat"))

# Equal sizes, different content at the first, middle or last block, or
# only between the blocks a quick look would read.
for g in range(40):
    size = rng.randint(1 << 20, 4 << 20)
    base = bytearray(os.urandom(size))
    for k, at in enumerate([0, size // 2, size - 1, size // 3 + 5, None]):
        data = bytearray(base)
        if at is not None:
            data[at] ^= 0xFF
        write(os.path.join(folder(g * 5 + k), f"near-{g}-{k}.bin"), bytes(data))
    # One real copy of the original in each set.
    write(os.path.join(folder(g + 11), f"near-{g}-copy.bin"), bytes(base))

open(done, "w").close()
