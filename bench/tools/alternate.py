#!/usr/bin/env python3
"""Whole processes measured alternately in the same run.

    alternate.py [--cpu N] ROUNDS LABEL=COMMAND [LABEL=COMMAND ...]

Runs each command once per round, rounds alternating between them, and
prints per label the median CPU time (user + system of the process and
its children), the median wall time and the largest peak memory. A
command is split like a shell would split it but runs without one; "{i}"
in it becomes the round's number, so each round can write a new file.
Only ratios between labels of one run mean much: the speed of a shared
virtual machine drifts by a third from one minute to the next.

--cpu N (or the environment's BENCH_CPU) runs every command on processor N
alone. The processors of a virtual machine can differ in speed for
minutes at a time (by a sixth and more on the 2-core machine), and
alternating processes may keep landing on different ones: two runs of
the very same command, unpinned, differed by 15 % in one run.
"""
import os
import shlex
import statistics
import subprocess
import sys
import time

arguments = sys.argv[1:]
cpu = os.environ.get("BENCH_CPU")
if arguments[:1] == ["--cpu"]:
    cpu, arguments = arguments[1], arguments[2:]
rounds = int(arguments[0])
commands = [argument.split("=", 1) for argument in arguments[1:]]
if cpu:
    os.sched_setaffinity(0, {int(cpu)})  # inherited by every command
results = {label: [] for label, _ in commands}
for i in range(rounds):
    for label, command in commands:
        argv = shlex.split(command.replace("{i}", str(i)))
        start = time.perf_counter()
        process = subprocess.Popen(argv, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"failed: {command}")
        results[label].append((usage.ru_utime + usage.ru_stime, time.perf_counter() - start, usage.ru_maxrss))
for label, runs in results.items():
    cpu = statistics.median(run[0] for run in runs)
    wall = statistics.median(run[1] for run in runs)
    peak = max(run[2] for run in runs) / 1024
    print(f"{label:16} cpu {cpu:.3f} s  wall {wall:.3f} s  peak {peak:.0f} MB")
