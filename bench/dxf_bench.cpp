// Reading and writing DXF text: bytes per second and entities per second on
// synthetic drawings (drawing_generator.h). The sizes are 10,000 and 100,000
// entities; TORU_BENCH_MILLION=1 adds 1,000,000.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "cad/dxf/dxf_file.h"
#include "drawing_generator.h"

namespace {

using toru::bench::GeneratedDrawing;

// Drawings are generated once per size and kept for every benchmark that uses them.
const GeneratedDrawing& drawing(std::size_t entities) {
    static std::map<std::size_t, GeneratedDrawing> cache;
    auto it = cache.find(entities);
    if (it == cache.end()) it = cache.emplace(entities, toru::bench::generateDrawing({.entities = entities})).first;
    return it->second;
}

const cad::db::Database& database(std::size_t entities) {
    static std::map<std::size_t, std::unique_ptr<cad::db::Database>> cache;
    auto& db = cache[entities];
    if (!db) db = cad::dxf::readDxfText(drawing(entities).dxf);
    return *db;
}

void report(benchmark::State& state, std::size_t bytes, std::size_t entities) {
    const auto iterations = static_cast<std::int64_t>(state.iterations());
    state.SetBytesProcessed(iterations * static_cast<std::int64_t>(bytes));
    state.counters["entities/s"] =
        benchmark::Counter(static_cast<double>(entities) * static_cast<double>(iterations), benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(bytes);
}

void readDxfText(benchmark::State& state) {
    const GeneratedDrawing& input = drawing(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto db = cad::dxf::readDxfText(input.dxf);
        benchmark::DoNotOptimize(db.get());
        // Freeing the drawing is not part of reading it.
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    report(state, input.dxf.size(), input.entities);
}

void writeDxfText(benchmark::State& state) {
    const auto entities = static_cast<std::size_t>(state.range(0));
    const cad::db::Database& db = database(entities);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = cad::dxf::writeDxfText(db);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    report(state, bytes, entities);
}

// The file path: what "toru run -o" does, through the page cache (and fsync).
void writeDxfFile(benchmark::State& state) {
    const auto entities = static_cast<std::size_t>(state.range(0));
    const cad::db::Database& db = database(entities);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("toru_bench_" + std::to_string(::getpid()) + ".dxf");
    for (auto _ : state) cad::dxf::writeDxf(db, path);
    const auto bytes = static_cast<std::size_t>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
    report(state, bytes, entities);
}

const int registered = [] {
    std::vector<std::int64_t> sizes{10000, 100000};
    if (const char* million = std::getenv("TORU_BENCH_MILLION"); million && std::string(million) == "1") {
        sizes.push_back(1000000);
    }
    for (const std::int64_t size : sizes) {
        benchmark::RegisterBenchmark("readDxfText", readDxfText)->Arg(size)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("writeDxfText", writeDxfText)->Arg(size)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("writeDxfFile", writeDxfFile)->Arg(size)->Unit(benchmark::kMillisecond);
    }
    return 0;
}();

}  // namespace
