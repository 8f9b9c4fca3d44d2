#!/usr/bin/env bash
# The property-list codec benchmark.
#   bench/plist/run.sh [SIZE_MB]      (default 30)
#
# 1. Builds the benchmark programs (Release) and generates the input files
#    (bench/plist/generate.py) once per size under build/bench-data/.
# 2. Times every reader and writer in process (bench_plist_codec).
# 3. Times whole-process conversions, all in this run: ours (corvane-plutil),
#    python3 plistlib (with json
#    for JSON), and Debian's plistutil (XML and binary only), with peak
#    memory from /usr/bin/time. Prints Markdown tables with same-run ratios.
set -euo pipefail
cd "$(dirname "$0")/../.."
size=${1:-30}
build=${BUILD_DIR:-build}
root=$PWD

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target bench_plist_codec corvane-plutil >/dev/null

data=$build/bench-data/plist-$size
if [ ! -s "$data/plain.json" ]; then
  echo "generating ~$size MB of input in $data ..."
  python3 bench/plist/generate.py "$data" "$size"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo
echo "## In process: each reader and writer (best of 5)"
echo
"$build/bin/bench_plist_codec" "$data" 5

# --- Whole-process conversions: each converter is a command FORMAT IN OUT ---

ours_name=corvane-plutil
printf '#!/bin/sh\nexec "%s" -convert "$1" -o "$3" -- "$2"\n' "$root/$build/bin/corvane-plutil" >"$out/ours"
printf '#!/bin/sh\nexec plistutil -i "$2" -o "$3" -f "$([ "$1" = binary1 ] && echo bin || echo xml)"\n' >"$out/plistutil"
printf '#!/bin/sh\nexec python3 "%s" "$@"\n' "$root/bench/plist/plistlib_convert.py" >"$out/plistlib"
chmod +x "$out/ours" "$out/plistutil" "$out/plistlib"

# measure CONVERTER FORMAT IN REPEAT -> SECONDS_TAKEN and PEAK_KB of the fastest run
measure() {
  local best="" peak="" t start end i
  SECONDS_TAKEN="" PEAK_KB=""
  for ((i = 0; i < $4; i++)); do
    start=$(date +%s%N)
    if ! /usr/bin/time -f %M -o "$out/mem" "$out/$1" "$2" "$3" "$out/result" >/dev/null 2>"$out/err"; then
      sed 's/^/    /' "$out/err" >&2
      return 0
    fi
    end=$(date +%s%N)
    t=$(((end - start) / 1000000))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; peak=$(tail -1 "$out/mem"); fi
  done
  SECONDS_TAKEN=$(awk -v ms="$best" 'BEGIN { printf "%.3f", ms / 1000 }')
  PEAK_KB=$peak
}

ratio() {
  if [ -n "$1" ] && [ -n "$2" ]; then awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f×", a / b }'; else echo "n/a"; fi
}

row() {  # LABEL FORMAT INPUT WITH_PLISTUTIL
  local label=$1 format=$2 in=$3 with_plistutil=$4
  local bytes
  bytes=$(stat -c %s "$in")
  measure ours "$format" "$in" 3
  local ours_s=$SECONDS_TAKEN ours_kb=$PEAK_KB
  measure plistlib "$format" "$in" 1
  local lib_s=$SECONDS_TAKEN
  local util_s="—" util_ratio="—"
  if [ "$with_plistutil" = yes ]; then
    measure plistutil "$format" "$in" 1
    util_s=${SECONDS_TAKEN:-failed}
    util_ratio=$(ratio "$SECONDS_TAKEN" "$ours_s")
  fi
  local mem="n/a"
  [ -n "$ours_kb" ] && mem=$(awk -v kb="$ours_kb" -v b="$bytes" 'BEGIN { printf "%.0f (%.1f×)", kb * 1024 / 1e6, kb * 1024 / b }')
  printf '| %s | %.1f | %s | %s | %s | %s | %s | %s |\n' "$label" "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" \
    "${ours_s:-failed}" "$mem" "${lib_s:-failed}" "$(ratio "$lib_s" "$ours_s")" "$util_s" "$util_ratio"
}

echo
echo "## Whole process (ours: $ours_name, best of 3; peers: one run each)"
echo
echo "| conversion | input MB | ours s | ours peak MB (× input) | plistlib s | plistlib ÷ ours | plistutil s | plistutil ÷ ours |"
echo "|---|---|---|---|---|---|---|---|"
row "XML → binary" binary1 "$data/full.xml" yes
row "binary → XML" xml1 "$data/full.bplist" yes
row "JSON → XML" xml1 "$data/plain.json" no
row "JSON → binary" binary1 "$data/plain.json" no
row "XML → JSON" json "$data/plain.xml" no
row "binary → JSON" json "$data/plain.bplist" no
echo
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
