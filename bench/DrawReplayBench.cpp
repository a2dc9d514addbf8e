// The game's frame against a bare replay of its own draw list: how much the game adds to what SDL's
// software renderer must do anyway, and where the renderer's time goes.
//
//   build/quillaby_bench --benchmark_filter=GameVsReplay
//
// The shipped scene plays itself (the autopilot, seeded) on an offscreen software renderer of the
// given size. Each iteration is one game frame (input, physics, behaviours, the world and the pages
// drawn) with its calls to SDL recorded, then the same calls replayed straight to SDL with nothing
// of the game around them. Counters: game and replay medians (µs), their ratio by sums, and the
// replay's share by kind of call (exact copies, scaled, rotated, fills, clears). No window and no
// present: the window's own cost is the same for both and is left out.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "app/GameScene.h"
#include "app/PlayControl.h"
#include "app/SceneConfig.h"
#include "platform/loop/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/render/DrawReplay.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/ui/UISystem.h"

namespace {

using Clock = std::chrono::steady_clock;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

enum Bucket { kExact, kScaled, kRotated, kFillOpaque, kFillBlend, kClear, kOther, kBuckets };
constexpr const char* kBucketNames[kBuckets] = {"copy_exact", "copy_scaled", "copy_rotated", "fill_opaque",
                                                "fill_blend", "clear",       "clip"};

Bucket BucketOf(const eng::DrawOp& op) {
    switch (op.kind) {
    case eng::DrawOp::Kind::Copy:
        if (op.exact) return kExact;
        return op.angle == 0.0 && op.flip == 0 ? kScaled : kRotated;
    case eng::DrawOp::Kind::Fill: return op.blend ? kFillBlend : kFillOpaque;
    case eng::DrawOp::Kind::Clear: return kClear;
    default: return kOther;
    }
}

struct AutoplayGame {
    std::unique_ptr<eng::Engine> engine;
    int played = 0;
    bool ok = false;

    AutoplayGame(int w, int h) {
        eng::Log::SetStderrEnabled(false);
        eng::Random::InitState(3);
        SceneConfig cfg;
        std::vector<std::string> errors;
        if (!LoadSceneConfig(std::string(QUILLABY_SOURCE_DIR) + "/config", cfg, errors)) return;
        eng::EngineConfig ec;
        ec.headless = true;
        ec.render = true;
        ec.width = w;
        ec.height = h;
        engine = std::make_unique<eng::Engine>(ec);
        std::string error;
        if (!engine->Init(error)) return;
        engine->GetRenderer()->SetPrefetching(true); // as a window renderer does
        eng::Scene& scene = engine->GetScene();
        scene.SetBuilder([cfg](eng::Scene& s) { BuildGameScene(s, cfg); });
        scene.Build();
        engine->AddOverlay([](eng::Renderer& r) { eng::UISystem::Draw(r); });
        eng::GameObject* session = scene.CreateObject("Session");
        session->DontDestroyOnLoad();
        auto* pilot = session->AddComponent<Autopilot>();
        engine->Step(0);
        pilot->pressPlay = [this] {
            eng::Random::InitState(3 + uint64_t(played++));
            PressPlay(*engine);
        };
        engine->onBeforeFrame = [pilot] { pilot->Drive(); };
        ok = true;
    }
};

void BM_GameVsReplay(benchmark::State& state) {
    AutoplayGame game(int(state.range(0)), int(state.range(1)));
    if (!game.ok) {
        state.SkipWithError("could not build the game");
        return;
    }
    eng::Renderer& renderer = *game.engine->GetRenderer();
    auto* sdl = static_cast<SDL_Renderer*>(renderer.SdlRenderer());
    // Past the start-up's rasterising, into play.
    for (int i = 0; i < 120; ++i) {
        game.engine->Step(1.0f / 60);
        game.engine->RenderFrame();
    }
    std::vector<double> gameUs, replayUs;
    double bucketUs[kBuckets] = {};
    long bucketOps[kBuckets] = {};
    std::vector<eng::DrawOp> list;
    for (auto _ : state) {
        list.clear();
        renderer.Record(&list);
        const auto t0 = Clock::now();
        game.engine->Step(1.0f / 60);
        game.engine->RenderFrame();
        const auto t1 = Clock::now();
        renderer.Record(nullptr);
        double replay = 0;
        for (const eng::DrawOp& op : list) {
            const auto a = Clock::now();
            eng::ReplayToSdl(sdl, op);
            const double us = Us(Clock::now() - a);
            replay += us;
            bucketUs[BucketOf(op)] += us;
            ++bucketOps[BucketOf(op)];
        }
        gameUs.push_back(Us(t1 - t0));
        replayUs.push_back(replay);
    }
    if (gameUs.empty()) return;
    double gameSum = 0, replaySum = 0;
    for (double v : gameUs) gameSum += v;
    for (double v : replayUs) replaySum += v;
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto p99 = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, v.size() * 99 / 100)];
    };
    state.counters["sprites_rasterised"] = double(renderer.SvgRasterisedCount());
    state.counters["sprites_prefetched"] = double(renderer.SvgPrefetchedCount());
    state.counters["sprite_cache_mb"] = double(renderer.SvgCacheBytes()) / (1 << 20);
    state.counters["text_cache_mb"] = double(renderer.CachedTextBytes()) / (1 << 20);
    state.counters["game_median_us"] = median(gameUs);
    state.counters["game_p99_us"] = p99(gameUs);
    state.counters["replay_median_us"] = median(replayUs);
    state.counters["game_over_replay"] = replaySum > 0 ? gameSum / replaySum : 0;
    for (int b = 0; b < kBuckets; ++b) {
        state.counters[std::string(kBucketNames[b]) + "_pct"] =
            replaySum > 0 ? 100 * bucketUs[b] / replaySum : 0;
        state.counters[std::string(kBucketNames[b]) + "_ops"] = double(bucketOps[b]) / double(gameUs.size());
    }
}
// About a minute and a half of play at each size: runs, game overs and menus included.
BENCHMARK(BM_GameVsReplay)
    ->Args({540, 960})
    ->Args({1080, 1920})
    ->Iterations(5400)
    ->Unit(benchmark::kMillisecond);

} // namespace
