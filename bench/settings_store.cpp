// Cost of a durable settings write and of a read from memory.
// FB_BENCH_DIR picks the folder for the store file (default: the system temp folder);
// the write figures only mean something on the disk the game will use.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/store/SettingsStore.h"

namespace fs = std::filesystem;

namespace {

struct BenchDir {
    fs::path path;
    BenchDir() {
        const char* base = std::getenv("FB_BENCH_DIR");
        path = fs::path(base != nullptr ? base : fs::temp_directory_path().string()) /
               ("fb-bench-settings-" + std::to_string(getpid()) + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(path);
    }
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void fill(fb::SettingsStore& store) {
    store.transaction([&] {
        for (int i = 0; i < 100; ++i) store.setInt("level." + std::to_string(i) + ".stars", i % 4);
        store.setString("player.name", "Player One");
    });
}

void BM_SettingsWrite(benchmark::State& state, fb::SettingsSync sync) {
    BenchDir dir;
    fb::SettingsStore store((dir.path / "settings.db").string(), sync);
    fill(store);
    int v = 0;
    for (auto _ : state) {
        store.setInt("audio.volume", v);
        v ^= 1;  // alternate, so every write changes the stored value
    }
}
BENCHMARK_CAPTURE(BM_SettingsWrite, normal, fb::SettingsSync::Normal)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_SettingsWrite, full, fb::SettingsSync::Full)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_SettingsRead(benchmark::State& state) {
    BenchDir dir;
    fb::SettingsStore store((dir.path / "settings.db").string());
    fill(store);
    store.setInt("audio.volume", 7);
    for (auto _ : state) benchmark::DoNotOptimize(store.getInt("audio.volume"));
}
BENCHMARK(BM_SettingsRead)->Unit(benchmark::kNanosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
