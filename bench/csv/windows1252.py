#!/usr/bin/env python3
"""A spreadsheet's Windows-1252 CSV against the same table in UTF-8, through
corvane-convert as a user runs it. The table: 2 MB of records, an accented
name in every row, so every row has a cell that is not UTF-8 in the 1252 file.
Runs alternate (UTF-8, 1252, UTF-8, ...) and the figures are medians of CPU
seconds (user + system), so the ratio comes from one run under one load.

Usage: windows1252.py CORVANE_CONVERT [ROUNDS]"""
import os
import random
import statistics
import subprocess
import sys
import tempfile

convert = sys.argv[1]
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 9
rnd = random.Random(1252)
names = ["René", "Zoë", "Jürgen", "Françoise", "Håkon", "Ignacio Núñez", "Björk", "Œdipe", "Dvorak"]
towns = ["Zürich", "Malmö", "Besançon", "Córdoba", "Tromsø"]

with tempfile.TemporaryDirectory() as work:
    rows = ["name,town,count,price"]
    size = 0
    while size < 2_000_000:
        row = f"{rnd.choice(names)} {rnd.randint(1, 999)},{rnd.choice(towns)},{rnd.randint(0, 10**6)},{rnd.uniform(0, 1e4):.2f}"
        rows.append(row)
        size += len(row) + 2
    text = "\r\n".join(rows) + "\r\n"
    files = {}
    for encoding in ("utf-8", "cp1252"):
        files[encoding] = os.path.join(work, f"table-{encoding}.csv")
        with open(files[encoding], "wb") as f:
            f.write(text.encode(encoding))

    def cpu_seconds(path):
        out = os.path.join(work, "out")
        subprocess.run(["rm", "-rf", out], check=True)
        process = subprocess.Popen([convert, "--to", "binary1", "--out", out, path],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(process.pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"corvane-convert failed on {path}")
        return usage.ru_utime + usage.ru_stime

    times = {"utf-8": [], "cp1252": []}
    for _ in range(rounds):
        for encoding in ("utf-8", "cp1252"):
            times[encoding].append(cpu_seconds(files[encoding]))
    mb = {e: os.path.getsize(p) / 1e6 for e, p in files.items()}
    for encoding in ("utf-8", "cp1252"):
        median = statistics.median(times[encoding])
        print(f"{encoding:7} {mb[encoding]:.2f} MB  median CPU {median:.3f} s  ({mb[encoding] / median:.1f} MB/s)")
    # Speed is rows per second: the same table, so the inverse ratio of times.
    ratio = statistics.median(times["utf-8"]) / statistics.median(times["cp1252"])
    print(f"Windows-1252 speed / UTF-8 speed: {ratio:.2f} (goal >= 0.8); load average {os.getloadavg()[0]:.1f}")
