#!/usr/bin/env bash
# The codec's whole-process conversions against Python's plistlib (with json
# for JSON) and Debian's plistutil, alternating in the same run, one row at a
# time: bench/plist/peers.sh [BUILD_DIR] [ROUNDS] [ROW...] (rows by number,
# 1 to 6; all by default). Input files as
# bench/plist/run.sh makes them (build/bench-data/plist-30). Prints per row
# the median CPU and wall time and the peak memory of each (bench/tools/alternate.py;
# BENCH_CPU=N runs everything on processor N, see there).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
rounds=${2:-3}
only=" ${*:3} "
n=0
ours=$(realpath "$build/bin/corvane-plutil")
data=$build/bench-data/plist-30
[ -s "$data/plain.json" ] || python3 bench/plist/generate.py "$data" 30
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
row() {  # label format input [plistutil's -f]
  n=$((n + 1))
  [ "$only" = "  " ] || [[ "$only" == *" $n "* ]] || return 0
  local peer=()
  [ -n "${4:-}" ] && peer=("plistutil=plistutil -i $data/$3 -o $out/u{i} -f $4")
  echo "== $1 ($(du -m "$data/$3" | cut -f1) MB)"
  python3 bench/tools/alternate.py "$rounds" "ours=$ours -convert $2 -o $out/c{i} $data/$3" \
    "plistlib=python3 bench/plist/plistlib_convert.py $2 $data/$3 $out/p{i}" "${peer[@]}"
  rm -f "$out"/*
}
row "XML -> binary" binary1 full.xml
row "binary -> XML" xml1 full.bplist xml
row "JSON -> XML" xml1 plain.json
row "JSON -> binary" binary1 plain.json
row "XML -> JSON" json plain.xml
row "binary -> JSON" json plain.bplist
