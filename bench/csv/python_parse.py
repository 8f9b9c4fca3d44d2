#!/usr/bin/env python3
"""Python's csv.reader over each file, keeping every row as our reader does:
prints "<file> <MB> <cpu seconds> <MB/s> <rows>", best of 3 (process CPU time)."""
import csv
import os
import sys
import time

for path in sys.argv[1:]:
    mb = os.path.getsize(path) / 1e6
    best = None
    rows = 0
    for _ in range(3):
        start = time.process_time()
        with open(path, newline="", encoding="utf-8") as f:
            rows = len(list(csv.reader(f)))
        elapsed = time.process_time() - start
        best = elapsed if best is None else min(best, elapsed)
    print(f"{path} {mb:.1f} {best:.4f} {mb / best:.1f} {rows}")
