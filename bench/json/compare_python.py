#!/usr/bin/env python3
"""JSON codec speed next to Python's json and plistlib, in the same run.

    compare_python.py BENCH_JSON_BINARY [SIZE_MB] [WORKDIR]

Generates a realistic JSON document of about SIZE_MB (default 30): records
with non-ASCII strings, integers across the 64-bit range, reals, booleans,
nested 4 to 6 levels deep. Then times readJson/writeJson (bench_json) and
Python's json.loads/json.dumps and plistlib.dumps on the same data, best of
five, and prints MB/s with the ratios.
"""
import json, os, plistlib, random, subprocess, sys, tempfile, time

WORDS = ["Zoë", "Åsa", "José", "Müller", "København", "Zürich", "São Paulo", "Москва", "東京", "naïve",
         "café", "smörgåsbord", "alpha", "beta", "gamma", "O'Brien", "Nguyễn", "a \"quoted\" word", "tab\there"]


def record(rng, depth):
    r = {
        "id": rng.randrange(1 << 40),
        "name": " ".join(rng.choice(WORDS) for _ in range(rng.randrange(1, 4))),
        "score": rng.uniform(-1e6, 1e6),
        "ratio": rng.random(),
        "active": rng.random() < 0.5,
        "big": rng.choice([2 ** 64 - 1, -2 ** 63, 2 ** 63, rng.randrange(-2 ** 31, 2 ** 31)]),
        "tags": [rng.choice(WORDS) for _ in range(rng.randrange(0, 5))],
    }
    if depth > 1:
        r["children"] = [record(rng, depth - 1) for _ in range(rng.randrange(1, 3))]
    return r


def best(fn, repeats=5):
    fastest = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        fn()
        fastest = min(fastest, time.perf_counter() - start)
    return fastest


def main():
    binary = sys.argv[1]
    size_mb = float(sys.argv[2]) if len(sys.argv) > 2 else 30
    workdir = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp()
    path = os.path.join(workdir, "bench.json")
    rng = random.Random(2001)
    records = []
    size = 0
    while size < size_mb * 1e6:
        r = record(rng, rng.randrange(3, 6))
        records.append(r)
        size += len(json.dumps(r, ensure_ascii=False).encode()) + 1
    text = json.dumps({"records": records}, ensure_ascii=False).encode()
    with open(path, "wb") as f:
        f.write(text)
    mb = len(text) / 1e6

    ours = {}
    out = subprocess.run([binary, path], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        name, seconds, nbytes = line.split()
        ours[name] = (float(seconds), int(nbytes))

    value = json.loads(text)
    py_read = best(lambda: json.loads(text))
    py_write = best(lambda: json.dumps(value, ensure_ascii=False, separators=(",", ":")))
    py_pretty = best(lambda: json.dumps(value, ensure_ascii=False, indent=2, sort_keys=True))
    py_binary = best(lambda: plistlib.dumps(json.loads(text), fmt=plistlib.FMT_BINARY), repeats=2)
    py_xml = best(lambda: plistlib.dumps(json.loads(text), fmt=plistlib.FMT_XML), repeats=2)

    print(f"input: {mb:.1f} MB of JSON")
    print(f"{'operation':<22}{'ours MB/s':>12}{'python MB/s':>14}{'ratio':>9}")
    for name, theirs in [("readJson", py_read), ("writeJson", py_write), ("writeJson-pretty", py_pretty),
                         ("json-to-binary1", py_binary), ("json-to-xml1", py_xml)]:
        seconds, _ = ours[name]
        print(f"{name:<22}{mb / seconds:>12.0f}{mb / theirs:>14.0f}{theirs / seconds:>8.1f}x")


if __name__ == "__main__":
    main()
