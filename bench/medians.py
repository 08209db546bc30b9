#!/usr/bin/env python3
"""Prints each command's median from a hyperfine JSON export and its ratio
to the reference command's: medians.py EXPORT LABEL REFERENCE"""
import json
import sys

export, label, reference = sys.argv[1:4]
results = {r["command"]: r["median"] for r in json.load(open(export))["results"]}
ours = results[reference]
print(f"{label}:")
for name, median in results.items():
    print(f"  {name:8s} {median*1000:8.1f} ms   {median/ours:5.2f}x ours")
