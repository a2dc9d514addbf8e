// The cost of proving a score: one run's recording (the autopilot's, about a minute of play with a
// continue, recorded by the program itself) verified from its text, as a leaderboard would.
// Counters: verifications per second on this core and replayed frames per second.
// VerifyRunOfSession/N proves the N-th run of a session: by the run's own recording (alone, 1), the
// one the game sends, or by the session's up to its end (session, 0), as the game sent before.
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

// The session's recording of `runs` autopilot runs, or with alone the last run's own.
std::string Record(int seed, int runs = 1, bool alone = false) {
    char tmpl[] = "/tmp/quillaby-verify-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return {};
    const std::filesystem::path dir = tmpl;
    std::filesystem::create_directory(dir / "runs");
    const std::string cmd = "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy " + std::string(QUILLABY_PROGRAM) +
                            " --headless --autoplay --runs " + std::to_string(runs) + " --seed " +
                            std::to_string(seed) + " --data-dir " + (dir / "data").string() + " --record " +
                            (dir / "run.rec").string() + " --record-runs " + (dir / "runs").string() +
                            " > /dev/null 2>&1";
    std::string text;
    if (std::system(cmd.c_str()) == 0) {
        std::ifstream in(alone ? dir / "runs" / ("run-" + std::to_string(runs) + ".rec") : dir / "run.rec",
                         std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    std::filesystem::remove_all(dir);
    return text;
}

void Verify(benchmark::State& state, const std::string& recording) {
    eng::Log::SetStderrEnabled(false);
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

void BM_VerifyRun(benchmark::State& state) { Verify(state, Record(104)); }
BENCHMARK(BM_VerifyRun)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_VerifyRunOfSession(benchmark::State& state) {
    const bool alone = state.range(1) != 0;
    state.SetLabel(alone ? "its own recording" : "the session's");
    Verify(state, Record(104, int(state.range(0)), alone));
}
BENCHMARK(BM_VerifyRunOfSession)
    ->ArgsProduct({{2, 8}, {1, 0}})
    ->ArgNames({"run", "alone"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace
