#!/usr/bin/env python3
"""Runs a command N times and prints the best wall time and the best CPU time
(user + system of the process and its children) in seconds: "<wall> <cpu>"."""
import os
import subprocess
import sys
import time

repeats = int(sys.argv[1])
command = sys.argv[2:]
best_wall = best_cpu = None
for _ in range(repeats):
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(command)}")
    cpu = usage.ru_utime + usage.ru_stime
    best_wall = wall if best_wall is None else min(best_wall, wall)
    best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
print(f"{best_wall:.3f} {best_cpu:.3f}")
