#!/usr/bin/env bash
# How corvane-plutil costs compare, measured in one run on this machine.
#
#   bench/tools/run_plutil.sh [BUILD_DIR] [COUNT]      small files (the run's use)
#   bench/tools/run_plutil.sh --large [BUILD_DIR] [MB]  one large file (the codec's speed)
#
# Small files: COUNT (2,000) XML property lists of about 2 KB, each converted
# to binary by one process, the way a conversion run once launched the tool.
# The same loop runs /bin/true (the floor: starting any process) and
# Debian's plistutil, each tool both in place and into a new file (-o).
# Rounds alternate between all of them; the median round of each counts.
# The figure of merit is the cost above the floor, per file. Files live in
# $BENCH_DIR (default: $TMPDIR or /tmp). Our tool flushes a file it replaces
# to the disk (fsync) before the rename, which costs more on a real disk
# than on tmpfs, so try both; a new file is not flushed. Minor page faults
# of one conversion (from /usr/bin/time) are printed too, next to -lint's.
#
# Large: a ~30 MB XML property list to binary and back, by corvane-plutil,
# plistutil and Python's plistlib, whole process each.
set -euo pipefail
cd "$(dirname "$0")/../.."

large=0
if [ "${1:-}" = "--large" ]; then large=1; shift; fi
build=${1:-build}
tool=$(realpath "$build/bin/corvane-plutil")
[ -x "$tool" ] || { echo "build corvane-plutil first ($tool)" >&2; exit 1; }
command -v plistutil >/dev/null || { echo "plistutil missing (apt-get install libplist-utils)" >&2; exit 1; }

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/plutil-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
now() { date +%s%N; }

if [ $large = 1 ]; then
  size=${2:-30}
  python3 bench/tools/generate_large.py "$work/large.xml.plist" "$size"
  ls -l "$work/large.xml.plist" | awk '{printf "input: %.1f MB XML\n", $5/1048576}'
  measure() {  # label, command...
    local label=$1; shift
    local start end; start=$(now); "$@" >/dev/null; end=$(now)
    printf '%-34s %8.2f s\n' "$label" "$(echo "($end - $start) / 1000000000" | bc -l)"
  }
  plistlib() { python3 -c "import plistlib,sys; v=plistlib.load(open(sys.argv[1],'rb')); plistlib.dump(v, open(sys.argv[2],'wb'), fmt=getattr(plistlib, sys.argv[3]))" "$@"; }
  measure "corvane-plutil XML -> binary" "$tool" -convert binary1 -o "$work/ours.bin" "$work/large.xml.plist"
  measure "plistlib XML -> binary" plistlib "$work/large.xml.plist" "$work/py.bin" FMT_BINARY
  measure "plistutil XML -> binary" plistutil -i "$work/large.xml.plist" -o "$work/peer.bin" -f bin
  ls -l "$work/ours.bin" | awk '{printf "binary: %.1f MB\n", $5/1048576}'
  measure "corvane-plutil binary -> XML" "$tool" -convert xml1 -o "$work/ours.xml" "$work/ours.bin"
  measure "plistlib binary -> XML" plistlib "$work/ours.bin" "$work/py.xml" FMT_XML
  measure "plistutil binary -> XML" plistutil -i "$work/ours.bin" -o "$work/peer.xml" -f xml
  measure "corvane-plutil XML -> JSON" "$tool" -convert json -json-fallback -o "$work/ours.json" "$work/large.xml.plist"
  measure "corvane-plutil JSON -> binary" "$tool" -convert binary1 -o "$work/ours2.bin" "$work/ours.json"
  exit 0
fi

count=${2:-2000}
rounds=${ROUNDS:-3}
mkdir "$work/source"
python3 bench/tools/generate_small.py "$work/source" "$count"
du -sb "$work/source" | awk -v n="$count" '{printf "%d files, %.0f bytes each on average, in %s\n", n, $1/n, "'"$work"'"}'

one="$work/source/file 0000.plist"
faults() { /usr/bin/time -f %R "$@" 2>&1 >/dev/null | tail -1; }
rm -f "$work/one.bin"
printf 'minor page faults of one process: /bin/true %s, corvane-plutil -lint %s, -convert binary1 -o NEW %s, plistutil %s\n' \
  "$(faults /bin/true)" "$(faults "$tool" -lint -s "$one")" "$(faults "$tool" -convert binary1 -o "$work/one.bin" "$one")" \
  "$(faults plistutil -i "$one" -o "$work/one.peer" -f bin)"

kinds="true lint ours ours-new peer peer-new"
# One timed loop over fresh copies; prints wall and CPU (user + system, the
# loop's processes together) seconds. On a loaded machine the CPU time is
# the steadier figure: the wall clock also counts the time others hold the
# processors.
loop() {  # kind
  rm -rf "$work/run" "$work/new"; cp -r "$work/source" "$work/run"; mkdir "$work/new"; sync
  local body
  case $1 in
    true) body='/bin/true "$f"' ;;
    lint) body='"$tool" -lint -s "$f"' ;;
    ours) body='"$tool" -convert binary1 "$f"' ;;
    ours-new) body='"$tool" -convert binary1 -o "$work/new/${f##*/}" "$f"' ;;
    peer) body='plistutil -i "$f" -o "$f" -f bin' ;;
    peer-new) body='plistutil -i "$f" -o "$work/new/${f##*/}" -f bin' ;;
  esac
  tool=$tool work=$work /usr/bin/time -f '%e %U %S' -o "$work/time" \
    bash -c 'for f in "$work"/run/*.plist; do '"$body"'; done'
  # Each converter must really have converted: the results are binary.
  local result="$work/run/file 0000.plist"
  case $1 in *-new) result="$work/new/file 0000.plist" ;; esac
  case $1 in true|lint) ;; *)
    if [ "$(head -c 8 "$result")" != bplist00 ]; then echo "$1 did not convert" >&2; exit 1; fi ;;
  esac
  awk '{printf "%s %.3f\n", $1, $2 + $3}' "$work/time"
}

declare -A wall cpu
for ((r = 1; r <= rounds; r++)); do
  for kind in $kinds; do
    read -r w c < <(loop $kind)
    wall[$kind]+="$w "; cpu[$kind]+="$c "
  done
done
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ms() { echo "$(median "$1") * 1000 / $count" | bc -l; }
printf '%-10s %10s %10s   (medians of %d alternating rounds, ms per file)\n' "" wall CPU "$rounds"
for kind in $kinds; do printf '%-10s %10.3f %10.3f\n' "$kind" "$(ms "${wall[$kind]}")" "$(ms "${cpu[$kind]}")"; done
above() { echo "$(ms "$1") - $(ms "$2")" | bc -l; }
ratio() { echo "($(ms "$1") - $(ms "$3")) / ($(ms "$2") - $(ms "$4"))" | bc -l; }
for measure in wall cpu; do
  declare -n m=$measure
  printf '%s above the floor (ours: -lint, plistutil: /bin/true): ours in place %.3f ms, into a new file %.3f ms; plistutil %.3f ms, %.3f ms; ratios %.2f, %.2f (goal: at most 0.33)\n' \
    "$measure" "$(above "${m[ours]}" "${m[lint]}")" "$(above "${m[ours-new]}" "${m[lint]}")" \
    "$(above "${m[peer]}" "${m[true]}")" "$(above "${m[peer-new]}" "${m[true]}")" \
    "$(ratio "${m[ours]}" "${m[peer]}" "${m[lint]}" "${m[true]}")" \
    "$(ratio "${m[ours-new]}" "${m[peer-new]}" "${m[lint]}" "${m[true]}")"
done
