#!/usr/bin/env python3
"""Many small files in one go: corvane-convert against its peers, same run.

    python3 bench/tools/run_batch.py [BUILD_DIR] [COUNT] [ROUNDS]

Writes COUNT (1,000) XML property lists of about 2 KB (generate_small.py)
and converts all of them to binary, as whole processes, in rounds that
alternate between:

  corvane-convert   one job: corvane-convert --to binary1 --out DIR FILE...
  plistlib          one python3 process that reads and writes every file
  plistutil         Debian's plistutil, one process per file (a shell loop)

Every command writes into an empty folder of its own and is checked to have
written COUNT binary property lists. Prints the median wall time and CPU
time (user + system of the command's processes) of each, and the same-run
ratios of the medians; on a loaded machine the CPU time is the steadier
figure, since the wall clock also counts the time others hold the processors. The sources and results live in
$BENCH_DIR (default: $TMPDIR or /tmp).
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
convert = os.path.join(build, "bin", "corvane-convert")
if not os.access(convert, os.X_OK):
    sys.exit(f"build corvane-convert and corvane-plutil first ({convert})")
if not shutil.which("plistutil"):
    sys.exit("plistutil missing (apt-get install libplist-utils)")

PLISTLIB = """
import os, plistlib, sys
out = sys.argv[1]
for path in sys.argv[2:]:
    with open(path, 'rb') as f:
        value = plistlib.load(f)
    with open(os.path.join(out, os.path.basename(path)), 'wb') as f:
        plistlib.dump(value, f, fmt=plistlib.FMT_BINARY)
"""

PLISTUTIL = 'out=$1; shift; for f in "$@"; do plistutil -i "$f" -o "$out/${f##*/}" -f bin || exit 1; done'


def commands(sources, out):
    return {
        "corvane-convert": [convert, "--to", "binary1", "--out", out] + sources,
        "plistlib": [sys.executable, "-c", PLISTLIB, out] + sources,
        "plistutil": ["sh", "-c", PLISTUTIL, "sh", out] + sources,
    }


def check(out):
    names = os.listdir(out)
    if len(names) != count:
        sys.exit(f"{out}: {len(names)} results, not {count}")
    for name in names:
        with open(os.path.join(out, name), "rb") as f:
            if f.read(8) != b"bplist00":
                sys.exit(f"{name}: not a binary property list")


work = tempfile.mkdtemp(prefix="batch-bench.", dir=os.environ.get("BENCH_DIR"))
try:
    source_dir = os.path.join(work, "source")
    os.mkdir(source_dir)
    subprocess.run([sys.executable, os.path.join(root, "bench", "tools", "generate_small.py"), source_dir, str(count)],
                   check=True)
    sources = sorted(os.path.join(source_dir, name) for name in os.listdir(source_dir))
    size = sum(os.path.getsize(path) for path in sources) / count
    print(f"{count} XML property lists of {size:.0f} bytes on average, to binary; {rounds} rounds, "
          f"{os.cpu_count()} processors, load average {os.getloadavg()[0]:.1f} at the start")

    times = {name: [] for name in commands(sources, "")}
    cpu = {name: [] for name in times}
    for r in range(rounds):
        for name in times:
            out = os.path.join(work, "out")
            shutil.rmtree(out, ignore_errors=True)
            os.mkdir(out)
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.perf_counter()
            subprocess.run(commands(sources, out)[name], check=True, stdout=subprocess.DEVNULL)
            times[name].append(time.perf_counter() - start)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpu[name].append(after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
            check(out)
    print(f"load average {os.getloadavg()[0]:.1f} at the end")
    median = {name: statistics.median(values) for name, values in times.items()}
    median_cpu = {name: statistics.median(values) for name, values in cpu.items()}
    for name, values in times.items():
        print(f"  {name:16} median {median[name]:7.3f} s wall ({median[name] / count * 1e3:.3f} ms a file), "
              f"{median_cpu[name]:7.3f} s CPU; wall rounds: {' '.join(f'{v:.3f}' for v in values)}")
    for measure, figures in (("wall", median), ("CPU", median_cpu)):
        ours = figures["corvane-convert"]
        print(f"  {measure}: plistlib / corvane-convert {figures['plistlib'] / ours:.2f}x (goal >= 2x, stretch 5x), "
              f"plistutil / corvane-convert {figures['plistutil'] / ours:.2f}x")
finally:
    shutil.rmtree(work, ignore_errors=True)
