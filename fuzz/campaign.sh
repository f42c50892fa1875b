#!/usr/bin/env bash
# A fuzzing campaign on the sanitizer build: every target (or those named) for
# SECONDS each, JOBS at a time, going on after a finding so that one run collects
# them all. Logs and findings go to build-sanitize/fuzz/.
#   fuzz/campaign.sh [SECONDS] [target ...]      (JOBS=2 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(dxf trp lin tru survey script registry)
build=$PWD/build-sanitize
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run() {
  local t=$1
  mkdir -p "$build/fuzz/work/$t" "$build/fuzz/findings"
  "$build/bin/toru_fuzz_$t" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -artifact_prefix="$build/fuzz/findings/$t-" \
    "$build/fuzz/work/$t" "$PWD/fuzz/corpus/$t" "$PWD/fuzz/regressions/$t" > "$build/fuzz/$t.log" 2>&1
  local found
  found=$(find "$build/fuzz/findings" -name "$t-*" | wc -l)
  echo "$t: $found findings in $build/fuzz/findings; $(grep -o 'oom/timeout/crash: [0-9/]*' "$build/fuzz/$t.log" | tail -1)"
}
export -f run
export build seconds
printf '%s\n' "${targets[@]}" | xargs -P "${JOBS:-2}" -I{} bash -c 'run {}'
