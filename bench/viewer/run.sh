#!/usr/bin/env bash
# The viewer benchmark, under Xvfb:
#   bench/viewer/run.sh OTHER_BIN_DIR [RUNS]
#
# For the XML (~31 MB) and binary (~11 MB) lists of bench/plist/generate.py:
# 1. In process (bench_viewer_load, this build): time to the first screen of
#    text, the longest gap between event-loop turns while loading, a font
#    change and Ctrl+End, peak memory; the syntax colouring's state scan and
#    a screen's repaint with and without colouring. Each run is repeated with
#    the colouring switched off (--no-syntax), and the JSON list (one 12 MB
#    line) is loaded too.
#    bench_viewer_outline (this build): the text's load, then the outline's
#    read, parse and first screen, opening a large list, a search; peak
#    memory. Also on one long list of small dictionaries (many_small_dicts.py).
# 2. Whole program, this build's corvane and the one in OTHER_BIN_DIR
#    (say, main's) alternately: peak memory 25 s after the window appears
#    ("corvane --view FILE"; each run has a fresh home and no session bus).
set -euo pipefail
cd "$(dirname "$0")/../.."
other=${1:?usage: bench/viewer/run.sh OTHER_BIN_DIR [RUNS]}
runs=${2:-3}
build=${BUILD_DIR:-build}
cmake --build "$build" -j2 --target corvane bench_viewer_load bench_viewer_outline viewer_launch_probe >/dev/null
data=$build/bench-data/plist-30
if [ ! -s "$data/plain.bplist" ]; then
  python3 bench/plist/generate.py "$data" 30
fi
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb' EXIT
sleep 1
export DISPLAY=$display QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime
for file in plain.xml plain.bplist plain.json; do
  for i in $(seq "$runs"); do
    for syntax in "" --no-syntax; do
      HOME=$(mktemp -d) "$build/bin/bench_viewer_load" "$data/$file" $syntax 2>/dev/null
    done
  done
done
records=$build/bench-data/many-small-dicts.xml
if [ ! -s "$records" ]; then
  python3 bench/viewer/many_small_dicts.py "$records" 30
fi
for file in "$data/plain.xml" "$data/plain.bplist" "$records"; do
  for i in $(seq "$runs"); do
    HOME=$(mktemp -d) "$build/bin/bench_viewer_outline" "$file" 2>/dev/null
    HOME=$(mktemp -d) "$build/bin/bench_viewer_outline" "$file" --opened-with-outline 2>/dev/null
  done
done
for file in plain.xml plain.bplist; do
  for i in $(seq "$runs"); do
    for bin in "$build/bin" "$other"; do
      printf '%s %s ' "$bin" "$file"
      HOME=$(mktemp -d) "$build/bin/viewer_launch_probe" "$file" 25 "$bin/corvane" --view "$data/$file" 2>/dev/null || echo
    done
  done
done
