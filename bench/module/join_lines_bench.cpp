// Grouping collinear lines for "sp": the index against the pairwise rule, on random
// drawings where a third of the lines are pieces of straight runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "_Utility/CTorSpojUsecky.h"

namespace {

using cad::db::Point3d;

// Lines 2 to `longest` tolerances long.
std::vector<CTorLine> drawing(std::size_t count, double longest = 202) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double tolerance = 20.0;
    // A square in millimetres holding the lines as a drafter spreads them, far from the origin.
    const double side = 100.0 * std::sqrt(static_cast<double>(count)) * tolerance;
    const Point3d origin{-7.4e8, -1.04e9, 0};
    std::vector<CTorLine> lines;
    lines.reserve(count);
    while (lines.size() < count) {
        const Point3d a{origin.x + unit(random) * side, origin.y + unit(random) * side, 0};
        const double angle = unit(random) < 0.5 ? std::floor(unit(random) * 4) * std::acos(0.0) : unit(random) * 6.28;
        const double length = (2 + unit(random) * (longest - 2)) * tolerance;
        const cad::db::Vector3d dir{std::cos(angle), std::sin(angle), 0};
        const int pieces = unit(random) < 0.2 ? 3 : 1;
        for (int k = 0; k < pieces && lines.size() < count; ++k) {
            const Point3d p = a + dir * (k * 1.5 * length);
            lines.emplace_back(cad::db::ObjectId(), p, p + dir * length, tolerance);
        }
    }
    return lines;
}

void BM_GroupCollinearIndexed(benchmark::State& state) {
    const std::vector<CTorLine> lines = drawing(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(SeskupKolinearni(lines));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GroupCollinearIndexed)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Only lines shorter than ten tolerances, whose direction tells little.
void BM_GroupCollinearIndexedShort(benchmark::State& state) {
    const std::vector<CTorLine> lines = drawing(static_cast<std::size_t>(state.range(0)), 10);
    for (auto _ : state) benchmark::DoNotOptimize(SeskupKolinearni(lines));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GroupCollinearIndexedShort)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_GroupCollinearPairwise(benchmark::State& state) {
    const std::vector<CTorLine> lines = drawing(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(SeskupKolinearniPoParech(lines));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GroupCollinearPairwise)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
