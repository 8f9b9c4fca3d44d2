#!/usr/bin/env bash
# The hash-flooding benchmark: for each kind of scalar, a file crafted so
# that the de-duplication tables' former, unkeyed hash put every value in one
# bucket, against a random file of the same kind and count. Whole-process
# conversions to binary1 (corvane-plutil; corvane-convert for CSV), crafted
# and random alternated, median of REPEAT runs each.
#   bench/hashflood/run.sh [COUNT] [REPEAT]      (default 100000 values, 3 runs)
# BIN_DIR names other programs to time (say, a build from before the key).
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${1:-100000}
repeat=${2:-3}
build=${BUILD_DIR:-build}
bin=${BIN_DIR:-$build/bin}

if [ -z "${BIN_DIR:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j2 --target corvane-plutil corvane-convert >/dev/null
fi
data=$build/bench-data/hashflood-$count
if [ ! -s "$data/random-csv-cells.csv" ]; then
  echo "generating $count values of each kind in $data ..."
  python3 bench/hashflood/generate.py "$data" "$count"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

convert() {  # FILE
  case "$1" in
    *.csv) rm -rf "$out/csv" && "$bin/corvane-convert" --to binary1 --csv-rows --out "$out/csv" "$1" ;;
    *) "$bin/corvane-plutil" -convert binary1 -o "$out/result" -- "$1" ;;
  esac
}

milliseconds() {  # FILE
  local start end
  start=$(date +%s%N)
  convert "$1" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "| input ($count values) | crafted s | random s | crafted ÷ random |"
echo "|---|---|---|---|"
for kind in xml-integers.plist xml-reals.plist xml-data.plist xml-strings.plist json-integers.json \
  json-strings.json csv-cells.csv; do
  : >"$out/crafted" && : >"$out/random"
  for ((i = 0; i < repeat; i++)); do
    milliseconds "$data/crafted-$kind" >>"$out/crafted"
    milliseconds "$data/random-$kind" >>"$out/random"
  done
  crafted=$(median <"$out/crafted")
  random=$(median <"$out/random")
  awk -v k="$kind" -v c="$crafted" -v r="$random" \
    'BEGIN { printf "| %s | %.3f | %.3f | %.2f× |\n", k, c / 1000, r / 1000, c / (r > 0 ? r : 1) }'
done
echo
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
