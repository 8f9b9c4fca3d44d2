#!/usr/bin/env python3
"""corvane-convert against starting the tool once per file.

Converting N small property lists with corvane-convert is dominated by the
tool's process starts; this compares it with starting corvane-plutil N times
(each converting one file), in the same run.

    python3 bench/engine/bench_convert.py [BUILD_BIN_DIR] [N]
"""
import os
import plistlib
import shutil
import subprocess
import sys
import tempfile
import time

bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../build/bin")
count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
convert = os.path.join(bin_dir, "corvane-convert")
plutil = os.path.join(bin_dir, "corvane-plutil")


def make_sources(folder):
    paths = []
    for i in range(count):
        value = {"name": f"Item {i} – Größe", "count": i * 37, "ratio": i / 7, "on": i % 2 == 0,
                 "tags": [f"t{j}" for j in range(5)]}
        path = os.path.join(folder, f"file{i:05}.plist")
        with open(path, "wb") as f:
            plistlib.dump(value, f)
        paths.append(path)
    return paths


def best_of(runs, action):
    times = []
    for _ in range(runs):
        with tempfile.TemporaryDirectory() as work:
            sources = make_sources(work)
            start = time.perf_counter()
            action(work, sources)
            times.append(time.perf_counter() - start)
    return min(times)


def with_convert(work, sources):
    out = os.path.join(work, "out")
    subprocess.run([convert, "--to", "binary1", "--out", out] + sources, check=True, stdout=subprocess.DEVNULL)
    assert len(os.listdir(out)) == count


def with_tool_starts(work, sources):
    for path in sources:
        subprocess.run([plutil, "-convert", "binary1", path], check=True)


def with_true(work, sources):
    for path in sources:
        subprocess.run(["/bin/true", path], check=True)


runs = 3
floor = best_of(runs, with_true)
tool = best_of(runs, with_tool_starts)
whole = best_of(runs, with_convert)
print(f"{count} small plists, best of {runs}:")
print(f"  /bin/true started {count} times:        {floor:.3f} s ({floor / count * 1e3:.2f} ms a file)")
print(f"  corvane-plutil started {count} times:   {tool:.3f} s ({tool / count * 1e3:.2f} ms a file)")
print(f"  corvane-convert, one job:           {whole:.3f} s ({whole / count * 1e3:.2f} ms a file)")
print(f"  ratio convert / tool starts:        {whole / tool:.2f} (goal <= 1.5)")
