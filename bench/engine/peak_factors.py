#!/usr/bin/env python3
"""Measures the peak-memory factors a conversion run admits work by
(src/engine/ConversionMemoryCost.cpp): for each input and export format, the
peak resident memory of converting a file, less that of converting a tiny
one, over the file's size; the worst over several shapes.

    python3 bench/engine/peak_factors.py [BUILD_BIN_DIR] [SCALE]

Needs /usr/bin/time (Debian's package time). Property lists go through corvane-plutil (one process per conversion, as a
run launches it); CSV files through corvane-convert (converted in process).
SCALE (default 1.0) multiplies the sizes (about 3 to 60 MB at 1.0).
"""
import json
import os
import plistlib
import shutil
import subprocess
import sys
import tempfile

bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../build/bin")
scale = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
plutil = os.path.join(bin_dir, "corvane-plutil")
convert = os.path.join(bin_dir, "corvane-convert")
n = int(3_000_000 * scale)


def peak_kb(command):
    # Through /usr/bin/time, a small process: a child forked from this
    # (large) interpreter would count the interpreter's pages in its peak.
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise SystemExit("failed: %s" % " ".join(command))
    return int(result.stderr.strip().splitlines()[-1])


def records(count):
    return [{"name": "Datensatz %d – naïve café" % i, "count": i * 37, "ratio": i / 7, "on": i % 2 == 0,
             "tags": ["alpha", "beta"]} for i in range(count)]


def plist_shapes():
    """name -> (python value, formats it can be written in)"""
    return {
        "records": records(n // 20),
        "tiny integers": [i % 10 for i in range(n)],
        "trues": [True] * n,
        "empty arrays": [[] for _ in range(n)],
        "empty strings": ["" for _ in range(n)],
    }


def write(value, fmt, path):
    with open(path, "wb") as f:
        if fmt == "xml":
            plistlib.dump(value, f, fmt=plistlib.FMT_XML)
        elif fmt == "binary":
            plistlib.dump(value, f, fmt=plistlib.FMT_BINARY)
        else:
            f.write(json.dumps(value).encode())


def main():
    work = tempfile.mkdtemp()
    try:
        tiny = os.path.join(work, "tiny.plist")
        write([True], "xml", tiny)
        base = peak_kb([plutil, "-lint", tiny])
        worst = {}
        print("input | shape | size | to xml1 | to binary1 | to json")
        for shape, value in plist_shapes().items():
            for fmt in ("xml", "binary", "json"):
                source = os.path.join(work, "source." + fmt)
                write(value, fmt, source)
                size = os.path.getsize(source)
                row = []
                for target in ("xml1", "binary1", "json"):
                    copy = os.path.join(work, "w.plist")
                    shutil.copy(source, copy)
                    factor = (peak_kb([plutil, "-convert", target, copy]) - base) * 1024 / size
                    worst[(fmt, target)] = max(worst.get((fmt, target), 0), factor)
                    row.append("%.2f" % factor)
                print("%s | %s | %.1f MB | %s" % (fmt, shape, size / 1e6, " | ".join(row)), flush=True)

        tiny_csv = os.path.join(work, "tiny.csv")
        with open(tiny_csv, "w") as f:
            f.write("a,b\n1,2\n")
        csv_shapes = {
            "records": "name,count,ratio,city\n" + "".join(
                "Datensatz %d,%d,%.4f,Zürich\n" % (i, i * 37, i / 7) for i in range(n // 4)),
            "tiny cells": "a,b,c,d\n" + "1,2,3,4\n" * (n * 2 // 3),
            "empty cells": "a,b,c,d\n" + ",,,\n" * (n * 4 // 3),
            "one cell": '"' + "x,\n" * (n * 2) + '"\n',
        }
        for shape, text in csv_shapes.items():
            source = os.path.join(work, "source.csv")
            with open(source, "w") as f:
                f.write(text)
            size = os.path.getsize(source)
            row = []
            for target in ("xml1", "binary1", "json"):
                out = os.path.join(work, "out")
                shutil.rmtree(out, ignore_errors=True)
                base_csv = peak_kb([convert, "--to", target, "--out", out, tiny_csv])
                shutil.rmtree(out, ignore_errors=True)
                factor = (peak_kb([convert, "--to", target, "--out", out, source]) - base_csv) * 1024 / size
                worst[("csv", target)] = max(worst.get(("csv", target), 0), factor)
                row.append("%.2f" % factor)
            print("csv | %s | %.1f MB | %s" % (shape, size / 1e6, " | ".join(row)), flush=True)

        print("\nworst factor per input (to xml1, binary1, json):")
        for fmt in ("xml", "binary", "json", "csv"):
            print("%s: %s" % (fmt, ", ".join("%.2f" % worst[(fmt, t)] for t in ("xml1", "binary1", "json"))))
    finally:
        shutil.rmtree(work)


main()
