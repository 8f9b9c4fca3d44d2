#!/usr/bin/env python3
"""What linking corvane-plutil statically saves on every start.

    link_cost.py BIN_DIR FILE [COUNT]

Runs, COUNT (1,000) times each and alternating: /bin/true, and the shipped
(static) corvane-plutil and bench_plutil_dynamic (the same program linked
dynamically) checking FILE with -lint and converting it to binary into a new
file. Every process runs on processor 1 alone (BENCH_CPU=N chooses another;
see alternate.py for why) and is started with posix_spawn, so that the
driver's own pages do not count. Prints the medians of each process's own
CPU time and minor page faults (from wait4) and of the wall time.
"""
import os
import shutil
import statistics
import sys
import tempfile
import time

bin_dir, source = sys.argv[1], sys.argv[2]
count = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
static = os.path.join(bin_dir, "corvane-plutil")
dynamic = os.path.join(bin_dir, "bench_plutil_dynamic")
os.sched_setaffinity(0, {int(os.environ.get("BENCH_CPU", "1"))})
work = tempfile.mkdtemp()
kinds = {
    "/bin/true": lambda i: ["/bin/true"],
    "static -lint": lambda i: [static, "-lint", "-s", source],
    "dynamic -lint": lambda i: [dynamic, "-lint", "-s", source],
    "static, new file": lambda i: [static, "-convert", "binary1", "-o", f"{work}/s{i}.bin", source],
    "dynamic, new file": lambda i: [dynamic, "-convert", "binary1", "-o", f"{work}/d{i}.bin", source],
}
runs = {kind: {"cpu": [], "wall": [], "faults": []} for kind in kinds}
try:
    for i in range(count):
        for kind, argv in kinds.items():
            command = argv(i)
            start = time.perf_counter()
            pid = os.posix_spawn(command[0], command, os.environ)
            _, status, usage = os.wait4(pid, 0)
            wall = time.perf_counter() - start
            if os.waitstatus_to_exitcode(status) != 0:
                sys.exit(f"failed: {' '.join(command)}")
            runs[kind]["cpu"].append(usage.ru_utime + usage.ru_stime)
            runs[kind]["wall"].append(wall)
            runs[kind]["faults"].append(usage.ru_minflt)
finally:
    shutil.rmtree(work)

medians = {kind: {key: statistics.median(values) for key, values in run.items()} for kind, run in runs.items()}
for kind, m in medians.items():
    print(f"{kind:18s} CPU {m['cpu'] * 1e3:.3f} ms  wall {m['wall'] * 1e3:.3f} ms  minor faults {m['faults']:.0f}")
for verb in ("-lint", "new file"):
    s = medians[f"static {verb}" if verb == "-lint" else f"static, {verb}"]
    d = medians[f"dynamic {verb}" if verb == "-lint" else f"dynamic, {verb}"]
    print(f"{verb}: dynamic costs {(d['cpu'] - s['cpu']) * 1e3:+.3f} ms CPU ({d['cpu'] / s['cpu']:.2f}x), "
          f"{(d['wall'] - s['wall']) * 1e3:+.3f} ms wall, {d['faults'] - s['faults']:+.0f} faults a process")
