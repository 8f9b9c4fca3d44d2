#!/usr/bin/env python3
"""Writes the benchmark inputs into the folder given as argument:
ordinary.csv  ~40 MB of records (a header, 10 columns: text with non-ASCII
              letters, integers, reals, dates, some quoted cells with commas,
              doubled quotes and line breaks), CR LF line endings
one-column.csv  ~20 MB, one cell per line, no delimiter anywhere
quoted-cell.csv ~20 MB, one quoted cell holding commas and line breaks
"""
import os
import random
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
rnd = random.Random(42)
words = ["alpha", "Bräunlich", "café", "naïve", "Zürich", "東京", "Ελλάδα", "plain", "x", "data", "São Paulo", "Kraków"]


def cell(kind):
    if kind == 0:
        return str(rnd.randint(0, 10**6))
    if kind == 1:
        return f"{rnd.uniform(-1e4, 1e4):.4f}"
    if kind == 2:
        return f"2026-{rnd.randint(1, 12):02d}-{rnd.randint(1, 28):02d}T{rnd.randint(0, 23):02d}:00:00Z"
    if kind == 3 and rnd.random() < 0.2:
        return '"' + f'{rnd.choice(words)}, ""{rnd.choice(words)}""\n{rnd.choice(words)}' + '"'
    return " ".join(rnd.choice(words) for _ in range(rnd.randint(1, 4)))


with open(os.path.join(out, "ordinary.csv"), "w", encoding="utf-8", newline="") as f:
    f.write(",".join(f"column{i}" for i in range(10)) + "\r\n")
    size = 0
    while size < 40_000_000:
        line = ",".join(cell(i % 5) for i in range(10)) + "\r\n"
        f.write(line)
        size += len(line.encode())

with open(os.path.join(out, "one-column.csv"), "w", encoding="utf-8", newline="") as f:
    size = 0
    while size < 20_000_000:
        line = " ".join(rnd.choice(words) for _ in range(rnd.randint(1, 6))) + "\n"
        f.write(line)
        size += len(line.encode())

with open(os.path.join(out, "quoted-cell.csv"), "w", encoding="utf-8", newline="") as f:
    f.write('"')
    size = 0
    while size < 20_000_000:
        piece = ", ".join(rnd.choice(words) for _ in range(8)) + "\n"
        f.write(piece)
        size += len(piece.encode())
    f.write('"\n')
