#!/usr/bin/env bash
# Builds toru with clang, AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs the whole test suite there, then fuzzes each reader of
# outside input for TORU_FUZZ_SECONDS (default 30) from its seed corpus.
# A sanitizer report or a fuzz finding fails the run; findings are left in
# build-sanitize/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh --sanitize
build=build-sanitize
CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
  -DTORU_SANITIZE=ON -DTORU_FUZZ=ON -DTORU_BENCH=OFF \
  -DTORU_FUZZ_SECONDS="${TORU_FUZZ_SECONDS:-30}" >/dev/null
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build" && ctest --output-on-failure -j"$(nproc)"
