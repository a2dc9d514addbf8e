// Cost of one frame of game logic and physics on a dense late field, and the autopilot's frame.
//
//   build/quillaby_bench --benchmark_filter=DenseField
//
// The scene is the shipped one, headless (no drawing, no audio device). The snake is put in safe
// mode for good and sent up fast until the generator is past screen 20, so every row of the
// screen is laid and blocks, balls and power-ups keep coming; then each iteration is one frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app/GameScene.h"
#include "app/SceneConfig.h"
#include "field/Spawner.h"
#include "flow/GamePlayManager.h"
#include "platform/loop/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"

namespace {

struct DenseGame {
    std::unique_ptr<eng::Engine> engine;
    bool ok = false;

    explicit DenseGame(int screen) {
        eng::Log::SetStderrEnabled(false);
        eng::Random::InitState(2026);
        SceneConfig cfg;
        std::vector<std::string> errors;
        if (!LoadSceneConfig(std::string(QUILLABY_SOURCE_DIR) + "/config", cfg, errors)) return;
        eng::EngineConfig ec;
        ec.headless = true;
        ec.render = false;
        engine = std::make_unique<eng::Engine>(ec);
        std::string error;
        if (!engine->Init(error)) return;
        BuildGameScene(engine->GetScene(), cfg);
        engine->Step(0);
        auto* gpm = GamePlayManager::instance;
        gpm->InstantGameOver();
        gpm->isGameOver = false;
        gpm->StartPlayModeEvent();
        engine->Step(1.0f / 60);
        // Fast and untouchable: blocks are destroyed on contact, the game killer is harmless.
        gpm->speed = 24;
        gpm->runningRoutines.push_back(gpm->StartRoutine(gpm->AfterContinueSafeMode(0, 1e9f)));
        for (int i = 0; i < 200000 && Spawner::instance->currengtMovingScreen < screen; ++i)
            engine->Step(1.0f / 60);
        // From here on, climb at an ordinary late-game speed.
        gpm->speed = 9;
        ok = Spawner::instance->currengtMovingScreen >= screen;
    }
};

void BM_DenseFieldFrame(benchmark::State& state) {
    DenseGame game(int(state.range(0)));
    if (!game.ok) {
        state.SkipWithError("could not reach the screen");
        return;
    }
    std::vector<double> frames;
    frames.reserve(1 << 16);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        game.engine->Step(1.0f / 60);
        frames.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) {
        state.counters["median_us"] = frames[frames.size() / 2];
        state.counters["p99_us"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    }
    state.counters["objects"] = double(game.engine->GetScene().ObjectCount());
    state.counters["screen"] = Spawner::instance->currengtMovingScreen;
}
BENCHMARK(BM_DenseFieldFrame)->Arg(20)->Iterations(20000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
