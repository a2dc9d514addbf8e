/*
 * Proves a recorded score by playing its input through a headless game and comparing how the run
 * ends. The config and its digest must be loaded first, since a recording is matched against that
 * digest before anything is replayed. Verify then goes from cheap checks on the parsed text to an
 * engine built from the recorded seed, size and saved values, feeds it frame by frame, and judges
 * the records gathered by a RunRecorder. PlayDigest stands apart: it hashes the recording's text
 * without replaying it.
 */
#include "app/ReplayVerifier.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <sstream>

#include "app/DesktopControls.h"
#include "app/GameScene.h"
#include "app/Replay.h"
#include "app/RunCut.h"
#include "app/RunRecorder.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/loop/Engine.h"

namespace {

// Shared by the whole process rather than held per verifier, so two ReplayVerifier objects also
// wait for each other.
std::mutex g_oneEngine;

// Fractions are cut off, not rounded: 1800 gives "30 minutes", 119.9 gives "119 seconds".
std::string Span(double seconds) {
    if (seconds >= 120) return std::to_string(long(seconds / 60)) + " minutes";
    return std::to_string(long(seconds)) + " seconds";
}

// Screen sizes a phone or a window may have; anything else is no recording of ours.
bool SaneSize(int w, int h) { return w >= 64 && h >= 64 && w <= 8192 && h <= 8192; }

} // namespace

// The digest is computed only once the scene config has loaded, and an empty digest counts as
// failure. The first collected error becomes the reason.
bool ReplayVerifier::Load(const std::string& configDir, std::string& error) {
    std::vector<std::string> errors;
    if (!LoadSceneConfig(configDir, _config, errors) || (_digest = ConfigDigest(configDir, errors)).empty()) {
        error = errors.empty() ? configDir + ": cannot read the config" : errors.front();
        return false;
    }
    // The network's start is timed by the game's clock; a replay need not sleep through it.
    _config.services.desktopAds.startWaitsWallTime = false;
    return true;
}

// Each early return leaves verified false and gives a reason. Checks that need only the parsed
// text come before the lock, so a refused recording never waits for another replay.
RunVerdict ReplayVerifier::Verify(std::string_view recording, std::optional<int> claimedScore,
                                  const std::string& player) const {
    RunVerdict v;
    // Checked before the text is copied into a stream below.
    if (recording.size() > limits.maxBytes) {
        v.reason = "recording too large (" + std::to_string(recording.size()) + " bytes, at most " +
                   std::to_string(limits.maxBytes) + ")";
        return v;
    }
    std::string error;
    std::istringstream in{std::string(recording)};
    std::optional<ReplayReader> reader = ReplayReader::Parse(in, "recording", error, limits.maxFrames);
    if (!reader) {
        v.reason = "damaged recording (" + error + ")";
        return v;
    }
    const ReplayHeader& header = reader->header();
    if (header.config != _digest) {
        v.reason = "recorded with another config";
        return v;
    }
    if (!player.empty() && header.player != player) {
        v.reason = header.player.empty() ? "the recording names no player" : "recorded by another player";
        return v;
    }
    if (reader->results().empty()) {
        v.reason = "no finished run in the recording";
        return v;
    }
    // A recording with a run start covers one run, so any other number of results contradicts its
    // header.
    if (header.start && reader->results().size() != 1) {
        v.reason = "damaged recording (a run's recording with " + std::to_string(reader->results().size()) +
                   " results)";
        return v;
    }
    if (!SaneSize(header.width, header.height)) {
        v.reason = "damaged recording (screen size " + std::to_string(header.width) + "x" +
                   std::to_string(header.height) + ")";
        return v;
    }
    if (reader->seconds() > limits.maxSessionSeconds) {
        v.reason = (header.start ? "recording over " : "session over ") + Span(limits.maxSessionSeconds);
        return v;
    }
    const std::vector<ReplayResult>& results = reader->results();
    const ReplayResult recorded = results.back();

    // Declared before the engine, so on every return the engine is destroyed first and the lock is
    // released after it.
    std::lock_guard<std::mutex> lock(g_oneEngine);
    // Seeded before the engine and scene exist, so random draws made while building them follow
    // the recorded seed.
    eng::Random::InitState(header.seed);
    eng::EngineConfig ec;
    ec.headless = true;
    ec.render = false;
    ec.width = header.width;
    ec.height = header.height;
    ec.keepPlayAreaAspect = true;
    eng::Engine engine(ec);
    if (!engine.Init(error)) {
        v.reason = "cannot replay: " + error;
        return v;
    }
    LoadPrefs(header, engine.Store());
    eng::Input::SetKeyboardSlideSpeed(_config.scene.keyboardSlidePixelsPerSecond);
    // The builder captures its own copy, so it does not depend on the verifier's member.
    const SceneConfig config = _config;
    engine.GetScene().SetBuilder([config](eng::Scene& s) { BuildGameScene(s, config); });
    engine.GetScene().Build();
    engine.onFocusChanged = DesktopControls::FocusChanged;
    eng::GameObject* session = engine.GetScene().CreateObject("Session");
    session->DontDestroyOnLoad();
    RunRecorder* recorder = session->AddComponent<RunRecorder>();
    recorder->seedOfRun = recorder->baseSeed = header.seed;
    engine.Step(0);
    // A run's recording starts at its Play: the game is brought to the state it names first.
    bool firstOfRun = false;
    if (header.start) {
        // Writes its reason straight into the verdict, so a failure can return as it is.
        if (!ReachRunStart(engine, *header.start, header.seed, v.reason)) return v;
        recorder->seedOfRun = header.seed;
        firstOfRun = true;
    }

    // Counted from here, so building the engine and reaching the run's start do not use up the
    // budget. A steady clock ignores changes to the system time.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(limits.maxWallSeconds);
    // With three recorded results, frames are fed until the third run's record appears, unless the
    // recorder freezes earlier.
    while (recorder->records.size() < results.size() && !recorder->frozen()) {
        if (reader->Done()) {
            v.reason = "the run does not end in its recording";
            return v;
        }
        const float dt = reader->FeedNext(engine, firstOfRun);
        // Handed over before the step, because the run using this seed may start within it.
        if (auto seed = reader->seedFed()) recorder->seedOfRun = *seed;
        engine.Step(dt);
        if (firstOfRun && !recorder->RunActive()) {
            v.reason = "damaged recording (its run does not start in its first frame)";
            return v;
        }
        firstOfRun = false;
        // Checked every few hundred frames: the clock costs more than a frame of a small field.
        if (eng::Time::FrameCount() % 256 == 0 && std::chrono::steady_clock::now() > deadline) {
            v.reason = "replay over its time budget";
            return v;
        }
    }
    // The session's earlier runs lead to this one: each must have ended as recorded.
    for (size_t i = 0; i + 1 < recorder->records.size(); ++i) {
        // The run number is taken from the recorded result, so only score, frames and cause can
        // differ here.
        const RunRecord& r = recorder->records[i];
        if (ReplayResult{results[i].run, r.score, r.frames, r.cause} != results[i]) {
            v.reason = "run " + std::to_string(i + 1) + " of the session replayed otherwise (" +
                       std::to_string(r.score) + ", not " + std::to_string(results[i].score) + ")";
            return v;
        }
    }
    const RunRecord& run = recorder->records.back();
    // Filled in before judging, so a refused verdict still tells what the replay reached.
    v.score = run.score;
    v.cause = run.cause;
    v.frames = run.frames;
    v.gameSeconds = run.gameSeconds;
    // Without a claim the recorded score is expected. With a claim of 480 and a replay of 212 the
    // reason is "replayed to 212, not 480"; if the claim is 212 but the recording says 300, it is
    // "replayed to 212, recorded 300".
    const int expected = claimedScore.value_or(recorded.score);
    if (run.cause == "stuck")
        v.reason = "the run was stuck, not ended";
    else if (run.gameSeconds > limits.maxGameSeconds)
        v.reason = "run over " + Span(limits.maxGameSeconds);
    else if (run.score != expected)
        v.reason = "replayed to " + std::to_string(run.score) + ", not " + std::to_string(expected);
    else if (run.score != recorded.score)
        v.reason =
            "replayed to " + std::to_string(run.score) + ", recorded " + std::to_string(recorded.score);
    else if (run.cause != recorded.cause)
        v.reason =
            "replayed to " + std::to_string(run.score) + " ended by " + run.cause + ", not " + recorded.cause;
    else if (run.frames != recorded.frames)
        v.reason =
            "replayed in " + std::to_string(run.frames) + " frames, not " + std::to_string(recorded.frames);
    // An empty reason is the only sign of success, so every failed comparison above must set one.
    v.verified = v.reason.empty();
    return v;
}

// Hashes line by line, each byte mixed in by xor and multiply, so order matters. A missing newline
// at the very end does not change the result.
std::string PlayDigest(std::string_view recording) {
    uint64_t h = 1469598103934665603ull;
    size_t at = 0;
    while (at < recording.size()) {
        size_t end = recording.find('\n', at);
        if (end == std::string_view::npos) end = recording.size();
        const std::string_view line = recording.substr(at, end - at);
        // Moved on before the skip below, so a line left out still advances the loop.
        at = end + 1;
        // Who sent it and what they say it scored are not what was played.
        if (line.rfind("player ", 0) == 0 || line.rfind("run ", 0) == 0 || line.rfind("result ", 0) == 0)
            continue;
        for (unsigned char c : line) {
            h ^= c;
            h *= 1099511628211ull;
        }
        // Keeps line borders in the digest: "ab" then "c" is hashed differently from "a" then
        // "bc".
        h ^= '\n';
        h *= 1099511628211ull;
    }
    char buf[20];
    // Zero-padded to 16 hex digits, which fit the buffer with their terminator.
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}
