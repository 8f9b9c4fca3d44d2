#!/usr/bin/env bash
# Runs one fuzz target until its own process has used SECONDS of CPU (the
# wall clock may be longer on a busy machine), at nice 19, from its corpora,
# keeping what it finds in WORK/TARGET/corpus and its findings in
# WORK/TARGET/artifacts:
#   fuzz/run_for_cpu_time.sh fuzz_xml 3600 [BUILD_DIR=build-fuzz] [WORK=/tmp/corvane-fuzz]
# Hold it for benchmarks with kill -STOP / -CONT for less than the timeout
# (300 s): libFuzzer's timer counts wall time.
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1 budget=$2 build=${3:-build-fuzz} work=${4:-/tmp/corvane-fuzz}
declare -A corpora=([fuzz_binary]="binary" [fuzz_binary_to_text]="binary" [fuzz_convert]="json xml"
                    [fuzz_csv]="csv" [fuzz_detect]="detect" [fuzz_json]="json" [fuzz_openstep]="openstep"
                    [fuzz_xml]="xml")
seeds=()
for corpus in ${corpora[$target]}; do seeds+=("fuzz/corpus/$corpus"); done
extra=()
[ "$target" = fuzz_xml ] && extra=(-dict=fuzz/xml.dict)
mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
nice -n 19 "$build/bin/$target" "$work/$target/corpus" "${seeds[@]}" "${extra[@]}" -timeout=300 \
  -rss_limit_mb=3000 -artifact_prefix="$work/$target/artifacts/" -print_final_stats=1 \
  >>"$work/$target/log" 2>&1 &
pid=$!
ticks=$(getconf CLK_TCK)
while kill -0 $pid 2>/dev/null; do
  read -r -a stat </proc/$pid/stat || break
  cpu=$(((stat[13] + stat[14]) / ticks))
  if [ $cpu -ge "$budget" ]; then kill -INT $pid; break; fi
  sleep 20
done
wait $pid || true
echo "$target: ${cpu:-0} CPU seconds; findings: $(ls "$work/$target/artifacts" | grep -cv '^slow-unit' || true)"
