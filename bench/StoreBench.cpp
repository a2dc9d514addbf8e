// The settings store's reads and merging writes on a real file: a read when no other program wrote
// (the look at PRAGMA data_version alone), a read after another program committed (the look and a
// reload), and an amount added on disk in its own BEGIN IMMEDIATE transaction.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Log.h"
#include "platform/store/SettingsStore.h"

namespace {

struct Folder {
    std::string path;
    Folder() {
        char pattern[] = "/tmp/store-bench-XXXXXX";
        path = mkdtemp(pattern) ? pattern : "/tmp/store-bench";
        eng::Log::SetStderrEnabled(false);
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        eng::Log::SetStderrEnabled(true);
    }
};

// A save of the size the game keeps: its keys and a few bought skins.
void Fill(eng::SettingsStore& store) {
    store.Transaction([&] {
        for (const char* key :
             {"highestScore", "diamond", "currentSnake", "notification", "isRated", "PushId"})
            store.SetInt(key, 7);
        store.SetFloat("soundStatus", 1);
        store.SetFloat("musicStatus", 0.5f);
        for (int i = 0; i < 4; ++i) store.SetInt("boughtSnake" + std::to_string(i), i + 1);
        store.SetInt("boughtSnakeIndex", 4);
    });
}

void BM_GetIntNobodyElseWrote(benchmark::State& state) {
    Folder folder;
    auto store = eng::SettingsStore::Open(folder.path);
    Fill(*store);
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("diamond"));
}
BENCHMARK(BM_GetIntNobodyElseWrote);

void BM_GetIntAfterAnotherProgramWrote(benchmark::State& state) {
    Folder folder;
    auto store = eng::SettingsStore::Open(folder.path);
    auto other = eng::SettingsStore::Open(folder.path);
    Fill(*store);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        other->SetInt("musicStatus", ++i);
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->GetInt("diamond"));
    }
}
BENCHMARK(BM_GetIntAfterAnotherProgramWrote);

void BM_AddIntOnDisk(benchmark::State& state) {
    Folder folder;
    auto store = eng::SettingsStore::Open(folder.path);
    Fill(*store);
    for (auto _ : state) benchmark::DoNotOptimize(store->AddInt("diamond", 1));
}
BENCHMARK(BM_AddIntOnDisk)->Unit(benchmark::kMicrosecond);

} // namespace
