// Rank, "around me", top pages and score updates on a board of QB_BENCH_PLAYERS players (default
// 1,000,000), seeded into a real SQLite store in a temporary folder and loaded as the server loads
// it at start. Run: build/quillaby_server_bench (the seeding takes a few seconds).
#include "server/Leaderboards.h"
#include "server/Store.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

using namespace srv;

constexpr int64_t kAt = 1'799'020'800'000;

struct Seeded {
    std::filesystem::path dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<Leaderboards> boards;
    std::vector<std::string> ids;

    Seeded() {
        const char* env = std::getenv("QB_BENCH_PLAYERS");
        const size_t players = env ? std::strtoull(env, nullptr, 10) : 1'000'000;
        std::string pattern = (std::filesystem::temp_directory_path() / "qb-rank-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
        store = OpenSqliteStore((dir / "store.db").string());
        std::mt19937_64 random(42);
        const auto seedStart = std::chrono::steady_clock::now();
        for (size_t from = 0; from < players; from += 100'000) {
            std::vector<NewPlayer> batch;
            std::vector<RunRecord> runs;
            for (size_t i = from; i < std::min(players, from + 100'000); ++i) {
                char id[40];
                std::snprintf(id, sizeof id, "%032zx", i * 2654435761u);
                ids.emplace_back(id);
                batch.push_back(
                    {{id, "Player " + std::to_string(i % 10000), false, kAt}, std::string(id) + id});
                // Scores like a game's: many low, few high, plenty of ties.
                const int64_t score = int64_t(std::exponential_distribution<double>(1.0 / 400)(random));
                runs.push_back({"run" + std::to_string(i), id, score, kAt + int64_t(random() % 86'400'000),
                                RunStatus::Ranked, "", ""});
            }
            store->ImportPlayers(batch);
            store->ImportRuns(runs);
        }
        const auto loadStart = std::chrono::steady_clock::now();
        boards = std::make_unique<Leaderboards>(*store, 8);
        boards->Load("all");
        const auto loaded = std::chrono::steady_clock::now();
        using ms = std::chrono::milliseconds;
        std::fprintf(stderr, "seeded %zu players in %lld ms; board rebuilt from the store in %lld ms\n",
                     players,
                     static_cast<long long>(std::chrono::duration_cast<ms>(loadStart - seedStart).count()),
                     static_cast<long long>(std::chrono::duration_cast<ms>(loaded - loadStart).count()));
    }
    ~Seeded() {
        boards.reset();
        store.reset();
        std::filesystem::remove_all(dir);
    }
};

Seeded& Board() {
    static Seeded seeded;
    return seeded;
}

void BM_Rank(benchmark::State& state) {
    Seeded& s = Board();
    std::mt19937 random(1);
    for (auto _ : state) benchmark::DoNotOptimize(s.boards->Rank("all", s.ids[random() % s.ids.size()]));
    state.counters["players"] = double(s.boards->Size("all"));
}
BENCHMARK(BM_Rank);

void BM_AroundK5(benchmark::State& state) {
    Seeded& s = Board();
    std::mt19937 random(2);
    for (auto _ : state) benchmark::DoNotOptimize(s.boards->Around("all", s.ids[random() % s.ids.size()], 5));
}
BENCHMARK(BM_AroundK5);

void BM_Top10(benchmark::State& state) {
    Seeded& s = Board();
    for (auto _ : state) benchmark::DoNotOptimize(s.boards->Top("all", std::nullopt, 10));
}
BENCHMARK(BM_Top10);

// A page of 100 after a cursor in the middle of the board.
void BM_Top100AfterCursor(benchmark::State& state) {
    Seeded& s = Board();
    std::mt19937 random(3);
    std::vector<Cursor> cursors;
    for (int i = 0; i < 1000; ++i) {
        auto around = s.boards->Around("all", s.ids[random() % s.ids.size()], 0);
        cursors.push_back({(*around)[0].score, (*around)[0].atMs, (*around)[0].playerId});
    }
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(s.boards->Top("all", cursors[i++ % cursors.size()], 100));
}
BENCHMARK(BM_Top100AfterCursor);

// A new best for a random player, as a ranked run applies it.
void BM_ApplyNewBest(benchmark::State& state) {
    Seeded& s = Board();
    std::mt19937 random(4);
    for (auto _ : state) {
        const std::string& id = s.ids[random() % s.ids.size()];
        s.boards->Apply({{"all", id, BoardEntry{"all", id, "Player", int64_t(random() % 5000), kAt, "r"}}});
    }
}
BENCHMARK(BM_ApplyNewBest);

// Reads from several threads at once: the shared lock lets them run side by side.
void BM_RankThreads(benchmark::State& state) {
    Seeded& s = Board();
    std::mt19937 random(unsigned(5 + state.thread_index()));
    for (auto _ : state) benchmark::DoNotOptimize(s.boards->Rank("all", s.ids[random() % s.ids.size()]));
}
BENCHMARK(BM_RankThreads)->Threads(2)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
