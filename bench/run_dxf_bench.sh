#!/usr/bin/env bash
# Builds Release in build-bench, runs the DXF benchmarks and prints a table:
# size, read MB/s, write MB/s, entities/s; checks that time grows linearly
# (100k time / 10k time close to 10) and measures the peak memory of
# "toru run big.dxf -o out.dxf" on the 100,000-entity drawing.
# Rates are per CPU second (Google Benchmark's default), the best of three
# repetitions: on a shared machine other work only ever slows a run down.
#
#   bench/run_dxf_bench.sh            # all of it
#   TORU_BENCH_MILLION=1 bench/run_dxf_bench.sh   # adds 1,000,000 entities
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
cmake --build "$build" -j2 --target toru_bench toru toru_make_drawing >>"$work/build.log" 2>&1 ||
    { tail -50 "$work/build.log"; exit 1; }

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bin/toru_bench" --benchmark_format=json --benchmark_out="$work/bench.json" \
    --benchmark_out_format=json --benchmark_repetitions=3 >/dev/null 2>"$work/bench.err" || { cat "$work/bench.err"; exit 1; }

status=0
/usr/bin/python3 - "$work/bench.json" <<'EOF' || status=$?
import json, sys

runs = json.load(open(sys.argv[1]))["benchmarks"]
by = {}
for r in runs:
    if r.get("run_type") != "iteration":
        continue
    name, size = r["name"].split("/")[:2]
    key = (name, int(size))
    if key not in by or r["cpu_time"] < by[key]["cpu_time"]:
        by[key] = r

sizes = sorted({size for _, size in by})
mb = 1e6
print(f"{'entities':>10} {'file MB':>8} {'read MB/s':>10} {'write MB/s':>11} {'file MB/s':>10} "
      f"{'read ent/s':>11} {'write ent/s':>12}")
for size in sizes:
    read, write, file = by[("readDxfText", size)], by[("writeDxfText", size)], by[("writeDxfFile", size)]
    print(f"{size:>10} {read['bytes'] / mb:>8.1f} {read['bytes_per_second'] / mb:>10.1f} "
          f"{write['bytes_per_second'] / mb:>11.1f} {file['bytes_per_second'] / mb:>10.1f} "
          f"{read['entities/s']:>11.0f} {write['entities/s']:>12.0f}")

ok = True
for name in ("readDxfText", "writeDxfText"):
    for small, large in zip(sizes, sizes[1:]):
        ratio = by[(name, large)]["cpu_time"] / by[(name, small)]["cpu_time"]
        expected = large / small
        linear = 0.7 * expected <= ratio <= 1.4 * expected
        ok = ok and linear
        print(f"{name}: {large} / {small} time = {ratio:.1f} (linear: {expected:.0f}) "
              f"{'ok' if linear else 'NOT LINEAR'}")
sys.exit(0 if ok else 3)
EOF

"$build/bin/toru_make_drawing" 100000 "$work/big.dxf" >/dev/null
size=$(stat -c %s "$work/big.dxf")
# The host's own settings go to a fresh TORU_HOME, not the user's.
TORU_HOME="$work/home" /usr/bin/time -v "$build/bin/toru" run "$work/big.dxf" -o "$work/out.dxf" \
    </dev/null >/dev/null 2>"$work/time.txt" || { cat "$work/time.txt"; exit 1; }
peak_kb=$(grep 'Maximum resident' "$work/time.txt" | awk '{print $NF}')
elapsed=$(grep 'Elapsed (wall clock)' "$work/time.txt" | awk '{print $NF}')
/usr/bin/python3 -c "import sys; f, p = int(sys.argv[1]), int(sys.argv[2]) * 1024; \
print(f'toru run big.dxf -o out.dxf: file {f / 1e6:.1f} MB, peak RSS {p / 1e6:.1f} MB = {p / f:.1f} x file, ' + sys.argv[3] + ' wall')" \
    "$size" "$peak_kb" "$elapsed"
exit $status
