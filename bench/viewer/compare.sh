#!/usr/bin/env bash
# The compare window on the benchmark corpus's 31 MB XML list against a copy
# with one change near its end, against its binary form (the same values),
# and against a copy with every tenth string changed:
#   bench/viewer/compare.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-3}
build=${BUILD_DIR:-build}
cmake --build "$build" -j2 --target bench_compare_window >/dev/null
data=$build/bench-data/plist-30
if [ ! -s "$data/plain.bplist" ]; then
  python3 bench/plist/generate.py "$data" 30
fi
changed=$data/plain-changed.xml
if [ ! -s "$changed" ]; then
  # One string near the end changes.
  python3 - "$data/plain.xml" "$changed" <<'PY'
import sys
text = open(sys.argv[1], encoding="utf-8").read()
at = text.rindex("<string>", 0, len(text) - 1000) + len("<string>")
open(sys.argv[2], "w", encoding="utf-8").write(text[:at] + "changed " + text[at:])
PY
fi
many=$data/plain-many.xml
if [ ! -s "$many" ]; then
  # Every tenth string changes: about 29,000 differences.
  python3 - "$data/plain.xml" "$many" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
count = 0
def change(match):
    global count
    count += 1
    return "<string>x " if count % 10 == 0 else match.group(0)
open(sys.argv[2], "w", encoding="utf-8").write(re.sub(r"<string>", change, text))
PY
fi
export QT_QPA_PLATFORM=offscreen
for i in $(seq "$runs"); do
  printf 'xml/changed '
  HOME=$(mktemp -d) "$build/bin/bench_compare_window" "$data/plain.xml" "$changed" 2>/dev/null
  printf 'xml/binary  '
  HOME=$(mktemp -d) "$build/bin/bench_compare_window" "$data/plain.xml" "$data/plain.bplist" 2>/dev/null
  printf 'xml/many    '
  HOME=$(mktemp -d) "$build/bin/bench_compare_window" "$data/plain.xml" "$many" 2>/dev/null
done
