// The cost of a frame with the log console shown over an offscreen 540 x 960 frame, by how many
// lines it holds: only the rows in view are drawn, so the cost stays flat as the list grows (and
// the list stops growing at its bound).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "diagnostics/Debugger.h"
#include "platform/debug/ImGuiLayer.h"
#include "platform/loop/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"

static void BM_ConsoleFrame(benchmark::State& state) {
    eng::Log::SetStderrEnabled(false);
    eng::EngineConfig config;
    config.headless = true;
    config.render = true;
    config.openAudio = false;
    auto engine = std::make_unique<eng::Engine>(config);
    std::string error;
    if (!engine->Init(error) || !eng::ImGuiLayer::Attach(*engine)) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    auto* console = engine->GetScene().CreateObject("Debugger")->AddComponent<Debugger>();
    engine->Step(1.0f / 60.0f);
    for (int64_t i = 0; i < state.range(0); ++i)
        eng::Log::Info("a line of the log, number " + std::to_string(i));
    console->show = true;
    for (auto _ : state) {
        engine->Step(1.0f / 60.0f);
        engine->RenderFrame();
    }
    state.counters["kept"] = double(console->logs.size());
    state.counters["drawn"] = double(eng::ImGuiLayer::LabelsDrawnLastFrame());
    engine.reset();
    eng::Log::SetListener({});
}
BENCHMARK(BM_ConsoleFrame)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
