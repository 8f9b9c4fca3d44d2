#!/usr/bin/env python3
"""What one small conversion costs above starting a process, per process.

    small_file_cost.py CORVANE_PLUTIL FILE [COUNT]

Runs, COUNT (1,000) times each and alternating: /bin/true and plistutil
(Debian's, dynamically linked like /bin/true), corvane-plutil -lint and
corvane-plutil converting FILE to binary, each tool both into a new file
and in place (on a fresh copy). CPU time is the process's own (from
wait4), so the driver costs nothing. Prints the medians and the cost
above each tool's floor: -lint for ours (it starts, reads and parses the
file), /bin/true for plistutil.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

tool, source = sys.argv[1], sys.argv[2]
count = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
work = tempfile.mkdtemp()
kinds = {
    "true": lambda i: ["/bin/true", source],
    "lint": lambda i: [tool, "-lint", "-s", source],
    "ours new": lambda i: [tool, "-convert", "binary1", "-o", f"{work}/ours{i}.bin", source],
    "plistutil new": lambda i: ["plistutil", "-i", source, "-o", f"{work}/peer{i}.bin", "-f", "bin"],
    "ours in place": lambda i: [tool, "-convert", "binary1", f"{work}/ours{i}.plist"],
    "plistutil in place": lambda i: ["plistutil", "-i", f"{work}/peer{i}.plist", "-o", f"{work}/peer{i}.plist", "-f", "bin"],
}
runs = {kind: [] for kind in kinds}
try:
    for i in range(count):
        for kind, argv in kinds.items():
            command = argv(i)
            if kind == "ours in place":
                shutil.copy(source, command[-1])
            elif kind == "plistutil in place":
                shutil.copy(source, command[2])
            start = time.perf_counter()
            process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
            _, status, usage = os.wait4(process.pid, 0)
            if os.waitstatus_to_exitcode(status) != 0:
                sys.exit(f"failed: {command}")
            runs[kind].append((time.perf_counter() - start, usage.ru_utime + usage.ru_stime))
finally:
    shutil.rmtree(work)
median = {kind: [statistics.median(r[j] for r in values) * 1e3 for j in (0, 1)] for kind, values in runs.items()}
for kind, (wall, cpu) in median.items():
    print(f"{kind:20} wall {wall:.3f} ms  cpu {cpu:.3f} ms")
for j, measure in ((0, "wall"), (1, "cpu")):
    for where in ("new", "in place"):
        ours = median[f"ours {where}"][j] - median["lint"][j]
        peer = median[f"plistutil {where}"][j] - median["true"][j]
        print(f"{measure}, {where}: ours {ours:.3f} ms above -lint, plistutil {peer:.3f} ms above /bin/true, ratio {ours / peer:.2f}")
