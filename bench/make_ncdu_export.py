#!/usr/bin/env python3
"""Writes a synthetic ncdu export (format 1.2, as "ncdu -o" writes it) of
FILES files spread over FOLDERS folders three levels deep, with mixed names,
extensions and sizes, a hard link now and then; fixed seed."""
import random
import sys

def main():
    path, files, folders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(7)
    extensions = [".c", ".h", ".txt", ".log", ".jpg", ".png", ".so", ".py", ".json", ".gz", ""]
    per_folder = max(1, files // folders)
    fanout = max(2, round(folders ** (1 / 3)))
    written = 0
    folder_count = 0
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write('[1,2,{"progname":"ncdu","progver":"1.18","timestamp":1700000000},\n')
        out.write('[{"name":"/srv/synthetic","asize":4096,"dsize":4096,"dev":2049}')

        def write_files(count):
            nonlocal written
            parts = []
            for _ in range(count):
                size = int(rng.lognormvariate(8, 2.5)) % (1 << 34)
                blocks = (size + 4095) // 4096 * 4096
                name = "f%07d%s" % (written, rng.choice(extensions))
                if written % 997 == 0:
                    parts.append(',\n{"name":"%s","asize":%d,"dsize":%d,"ino":%d,"hlnkc":true,"nlink":2}'
                                 % (name, size, blocks, written))
                else:
                    parts.append(',\n{"name":"%s","asize":%d,"dsize":%d}' % (name, size, blocks))
                written += 1
            out.write("".join(parts))

        def folder(level):
            nonlocal folder_count
            for i in range(fanout):
                if folder_count >= folders:
                    return
                folder_count += 1
                out.write(',\n[{"name":"d%d_%d","asize":4096,"dsize":4096}' % (level, i))
                write_files(min(per_folder, files - written))
                if level < 3:
                    folder(level + 1)
                out.write("]")

        while folder_count < folders:
            folder(1)
        write_files(files - written)
        out.write("]]\n")

if __name__ == "__main__":
    main()
