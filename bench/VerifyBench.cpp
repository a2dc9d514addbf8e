// The cost of proving a score: one run's recording (the autopilot's, about a minute of play with a
// continue, recorded by the program itself) verified from its text, as a leaderboard would.
// Counters: verifications per second on this core and replayed frames per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/ReplayVerifier.h"
#include "platform/engine/Log.h"

namespace {

std::string RecordOneRun(int seed) {
    char tmpl[] = "/tmp/quillaby-verify-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return {};
    const std::filesystem::path dir = tmpl;
    const std::string cmd = "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy " + std::string(QUILLABY_PROGRAM) +
                            " --headless --autoplay --runs 1 --seed " + std::to_string(seed) +
                            " --data-dir " + (dir / "data").string() + " --record " +
                            (dir / "run.rec").string() + " > /dev/null 2>&1";
    std::string text;
    if (std::system(cmd.c_str()) == 0) {
        std::ifstream in(dir / "run.rec", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    std::filesystem::remove_all(dir);
    return text;
}

void BM_VerifyRun(benchmark::State& state) {
    eng::Log::SetStderrEnabled(false);
    const std::string recording = RecordOneRun(104);
    ReplayVerifier verifier;
    std::string error;
    if (recording.empty() || !verifier.Load(std::string(QUILLABY_SOURCE_DIR) + "/config", error)) {
        state.SkipWithError(recording.empty() ? "the program did not record a run" : error.c_str());
        return;
    }
    long frames = 0;
    for (auto _ : state) {
        const RunVerdict v = verifier.Verify(recording);
        if (!v.verified) {
            state.SkipWithError(v.reason.c_str());
            break;
        }
        frames += v.frames;
        benchmark::DoNotOptimize(v.score);
    }
    state.counters["verifications_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frames_per_s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(recording.size());
    eng::Log::SetStderrEnabled(true);
}
BENCHMARK(BM_VerifyRun)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
