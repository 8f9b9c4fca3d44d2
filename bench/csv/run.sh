#!/usr/bin/env bash
# CSV benchmarks: parse speed against Python's csv.reader, and CSV to binary
# property lists, JSON and XML through corvane-convert against csv.DictReader +
# plistlib or json, all in the same run. Usage: bash bench/csv/run.sh [BUILD_DIR]
# Figures are CPU seconds of the process (user + system), best of several
# runs: the machine is shared, and CPU time is what both sides spend.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
data="${CORVANE_BENCH_DATA:-${TMPDIR:-/tmp}/corvane-csv-bench}"

cmake --build "$build" -j2 --target bench_csv_parse corvane-convert >/dev/null
[ -f "$data/ordinary.csv" ] || python3 "$here/generate.py" "$data"

echo "== Parsing (CPU seconds, best of 7 / best of 3 for Python) =="
"$build/bin/bench_csv_parse" "$data/ordinary.csv" "$data/one-column.csv" "$data/quoted-cell.csv" | tee "$data/ours.txt"
python3 "$here/python_parse.py" "$data/ordinary.csv" | tee "$data/python.txt"
python3 - "$data/ours.txt" "$data/python.txt" <<'PY'
import sys
ours = {l.split()[0]: float(l.split()[3]) for l in open(sys.argv[1])}
theirs = {l.split()[0]: float(l.split()[3]) for l in open(sys.argv[2])}
for path, rate in theirs.items():
    print(f"parse ratio on {path.rsplit('/', 1)[-1]}: {ours[path] / rate:.1f}x csv.reader")
ordinary = [r for p, r in ours.items() if p.endswith("ordinary.csv")][0]
for p, r in ours.items():
    print(f"{p.rsplit('/', 1)[-1]}: {r / ordinary:.2f} of the ordinary file's MB/s")
PY

echo "== CSV to binary plist (wall and CPU seconds, best of 3) =="
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
convert_once() {  # file -> "wall cpu"
  python3 "$here/measure.py" 3 bash -c 'rm -rf "$1"; "$2" --to binary1 --out "$1" "$3"' _ "$out/c" \
    "$build/bin/corvane-convert" "$1"
}
for f in ordinary one-column quoted-cell; do
  mb=$(python3 -c "import os,sys; print(os.path.getsize(sys.argv[1]) / 1e6)" "$data/$f.csv")
  read -r wall cpu < <(convert_once "$data/$f.csv")
  echo "corvane-convert $f.csv: ${mb} MB, wall ${wall} s, cpu ${cpu} s, $(python3 -c "print(f'{$mb / $cpu:.1f}')") MB/s (cpu)"
  echo "$f $mb $wall $cpu" >> "$out/convert.txt"
done
read -r pwall pcpu < <(python3 "$here/measure.py" 3 python3 "$here/python_convert.py" "$data/ordinary.csv" "$out/p.plist")
echo "python DictReader + plistlib ordinary.csv: wall ${pwall} s, cpu ${pcpu} s"
python3 - "$out/convert.txt" "$pwall" "$pcpu" <<'PY'
import sys
rows = {l.split()[0]: [float(x) for x in l.split()[1:]] for l in open(sys.argv[1])}
mb, wall, cpu = rows["ordinary"]
print(f"convert ratio: {float(sys.argv[3]) / cpu:.1f}x (cpu), {float(sys.argv[2]) / wall:.1f}x (wall)")
for name in ("one-column", "quoted-cell"):
    m, w, c = rows[name]
    print(f"{name}: {(m / c) / (mb / cpu):.2f} of the ordinary file's MB/s (cpu)")
PY

echo "== CSV to JSON and XML (wall and CPU seconds, best of 3; Python one run) =="
for fmt in json xml1; do
  read -r wall cpu < <(python3 "$here/measure.py" 3 bash -c 'rm -rf "$1"; "$2" --to "$4" --out "$1" "$3"' _ "$out/c" \
    "$build/bin/corvane-convert" "$data/ordinary.csv" "$fmt")
  read -r pwall pcpu < <(python3 "$here/measure.py" 1 python3 "$here/python_convert.py" "$data/ordinary.csv" "$out/p" "$fmt")
  echo "ordinary.csv to $fmt: corvane-convert wall ${wall} s, cpu ${cpu} s; python DictReader + $([ "$fmt" = json ] && echo json || echo plistlib) wall ${pwall} s, cpu ${pcpu} s; ratio $(python3 -c "print(f'{$pcpu / $cpu:.1f}x (cpu), {$pwall / $wall:.1f}x (wall)')")"
done
