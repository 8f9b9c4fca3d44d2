#!/usr/bin/env bash
# How corvane-plutil costs compare, measured in one run on this machine.
#
#   bench/tools/run_plutil.sh [BUILD_DIR] [COUNT]      small files (the run's use)
#   bench/tools/run_plutil.sh --large [BUILD_DIR] [MB]  one large file (the codec's speed)
#
# Small files: COUNT (2,000) XML property lists of about 2 KB, each converted
# to binary in place by one process, the way a conversion run launches the
# tool. The same loop runs /bin/true (the floor: starting any process) and
# Debian's plistutil. Rounds alternate between the three; the best round of
# each counts. The figure of merit is the cost above the floor, per file.
# Files live in $BENCH_DIR (default: $TMPDIR or /tmp); our tool flushes every
# result to the disk (fsync) before the rename, which costs more on a real
# disk than on tmpfs, so try both.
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

# One timed loop over fresh copies; prints nanoseconds.
loop() {  # kind
  rm -rf "$work/run"; cp -r "$work/source" "$work/run"; sync
  local start end f
  start=$(now)
  case $1 in
    true) for f in "$work"/run/*.plist; do /bin/true "$f"; done ;;
    ours) for f in "$work"/run/*.plist; do "$tool" -convert binary1 "$f"; done ;;
    peer) for f in "$work"/run/*.plist; do plistutil -i "$f" -o "$f" -f bin; done ;;
  esac
  end=$(now)
  # Each converter must really have converted: the results are binary.
  if [ "$1" != true ] && [ "$(head -c 8 "$work/run/file 0000.plist")" != bplist00 ]; then
    echo "$1 did not convert" >&2; exit 1
  fi
  echo $((end - start))
}

declare -A best
for kind in true ours peer; do best[$kind]=0; done
for ((r = 1; r <= rounds; r++)); do
  for kind in true ours peer; do
    t=$(loop $kind)
    if [ "${best[$kind]}" = 0 ] || [ "$t" -lt "${best[$kind]}" ]; then best[$kind]=$t; fi
  done
done
per() { echo "${best[$1]} / $count / 1000000" | bc -l; }
t_true=$(per true); t_ours=$(per ours); t_peer=$(per peer)
printf '%-28s %6.3f ms per file\n' "/bin/true (floor)" "$t_true" "corvane-plutil" "$t_ours" "plistutil" "$t_peer"
above_ours=$(echo "$t_ours - $t_true" | bc -l); above_peer=$(echo "$t_peer - $t_true" | bc -l)
printf 'above the floor: corvane-plutil %.3f ms, plistutil %.3f ms, ratio %.2f (goal: at most 0.33)\n' \
  "$above_ours" "$above_peer" "$(echo "$above_ours / $above_peer" | bc -l)"
