#include "app/Program.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "app/Assets.h"
#include "app/Autopilot.h"
#include "app/DesktopControls.h"
#include "app/FrameStats.h"
#include "app/GameScene.h"
#include "app/PageReport.h"
#include "app/PageServer.h"
#include "app/PlayControl.h"
#include "app/Replay.h"
#include "app/RunCut.h"
#include "app/RunRecorder.h"
#include "app/SceneConfig.h"
#include "app/ShopVisits.h"
#include "app/SoundCache.h"
#include "platform/debug/ImGuiLayer.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Platform.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/gameservices/GameServices.h"
#include "platform/gameservices/RunProof.h"
#include "platform/loop/Engine.h"
#include "platform/loop/FramePacer.h"
#include "platform/loop/HostLoop.h"
#include "platform/render/Screen.h"
#include "platform/ui/UISystem.h"

namespace {

// The page's session, for quillaby_session_recording, and its last run's own recording.
std::shared_ptr<ReplayWriter> g_pageRecording;
RunRecorder* g_pageRecorder = nullptr;
std::string g_pageRun;

double CurrentRssMb() {
    // Resident pages, from the second field of statm.
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double PeakRssMb() {
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0; // kilobytes on Linux
}

std::string RunLine(const RunRecord& r) {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "{\"run\":%d,\"seed\":%llu,\"score\":%d,\"best\":%d,\"screens\":%d,\"frames\":%ld,"
                  "\"game_seconds\":%.3f,\"max_length\":%d,\"continues\":%d,"
                  "\"cause\":\"%s\",\"diamonds\":%d,\"balance\":%d,\"rss_mb\":%.1f,\"alive_seconds\":%.3f}",
                  r.run, (unsigned long long)r.seed, r.score, r.best, r.screens, r.frames, r.gameSeconds,
                  r.maxLength, r.continues, r.cause.c_str(), r.diamonds, r.balance, CurrentRssMb(),
                  r.aliveSeconds);
    return buf;
}

// When a session ends: after a number of frames or of finished runs (0: no bound of that kind).
struct SessionLimits {
    long frames = 0;
    long runs = 0;
    double wallSeconds = 0; // a window's --seconds
};

SessionLimits LimitsOf(const CommandLine& cl) {
    SessionLimits l;
    const long runsWanted = cl.runs > 0 ? cl.runs : 0;
    // --seconds is game time headless (frames of the fixed 1/60 s) and wall time in a window, where
    // frames last as long as they take.
    if (!cl.headless && cl.frames <= 0 && cl.seconds > 0) l.wallSeconds = cl.seconds;
    l.frames =
        cl.frames > 0 ? cl.frames : (cl.headless && cl.seconds > 0 ? std::lround(cl.seconds * 60.0) : 0);
    // A headless session without bounds would never end: a short one, or one autopilot run.
    if (cl.headless && l.frames == 0 && runsWanted == 0) l.frames = cl.autoplay ? 0 : 600;
    l.runs = (cl.headless && cl.autoplay && l.frames == 0 && runsWanted == 0) ? 1 : runsWanted;
    return l;
}

eng::EngineConfig EngineConfigOf(const CommandLine& cl) {
    eng::EngineConfig ec;
    ec.headless = cl.headless;
    ec.width = cl.width;
    ec.height = cl.height;
    // The camera fits the field's width once; a window narrowed later must not cut its sides.
    ec.keepPlayAreaAspect = true;
    ec.dataDir = cl.dataDir;
    ec.logFile = cl.logFile;
    ec.render = !cl.headless || !cl.screenshot.empty();
    ec.fps = cl.fps;
    // The autopilot cannot answer a sign-in page; it plays signed out.
    ec.serviceScreens = !cl.autoplay;
    // The first frame's screen-sized pictures are read back on the next start, beside the sounds
    // (not in a browser, whose files live in memory and go with the page).
    if (!cl.headless && !eng::Platform::InBrowser() && !SoundCache::DefaultDir().empty())
        ec.pictureCacheDir = SoundCache::DefaultDir() + "/pictures";
    return ec;
}

// The objects that outlive scene reloads and follow the session: its runs and, when asked, the pilot.
struct SessionObjects {
    RunRecorder* recorder = nullptr;
    Autopilot* pilot = nullptr;
    std::shared_ptr<ShopVisits> shop; // --buy-skins
};

SessionObjects StartSession(eng::Engine& engine, const CommandLine& cl, uint64_t baseSeed,
                            ReplayWriter* recording, const std::shared_ptr<ReplayWriter>& online) {
    using namespace eng;
    GameObject* session = engine.GetScene().CreateObject("Session");
    session->DontDestroyOnLoad();
    SessionObjects so;
    so.recorder = session->AddComponent<RunRecorder>();
    // A page has no terminal: its console gets the game's state instead.
    if (eng::Platform::InBrowser()) session->AddComponent<PageReport>();
    so.recorder->seedOfRun = so.recorder->baseSeed = baseSeed;
    RunRecorder* recorder = so.recorder;
    // Copies of the press share one count of runs played.
    auto played = std::make_shared<uint64_t>(0);
    if (cl.buySkins) so.shop = std::make_shared<ShopVisits>();
    auto play = [&engine, recorder, baseSeed, played, recording, online, shop = so.shop] {
        if (shop) shop->Visit(engine.GetScene());
        // Every run starts from its own seed, so any one of them repeats alone.
        const uint64_t seed = baseSeed + (*played)++;
        Random::InitState(seed);
        if (recording) recording->Seed(seed);
        if (online) online->Seed(seed);
        recorder->seedOfRun = seed;
        PressPlay(engine);
    };
    so.pilot = cl.autoplay ? session->AddComponent<Autopilot>() : nullptr;
    if (so.pilot) {
        so.pilot->declineContinue = cl.declineContinue;
        so.pilot->mode = cl.autoplayMode == "idle"     ? PilotMode::Idle
                         : cl.autoplayMode == "novice" ? PilotMode::Novice
                                                       : PilotMode::Expert;
    }
    // A frame of no length starts every object, so a run can begin before the first real frame.
    engine.Step(0);
    if (Autopilot* pilot = so.pilot) {
        // The pilot's hand draws from the run's seed too, apart from the game's generator.
        pilot->pressPlay = [play, pilot] {
            play();
            pilot->SeedHand(Random::Seed() ^ 0x9E3779B97F4A7C15ull);
        };
        engine.onBeforeFrame = [pilot] { pilot->Drive(); };
    } else {
        StartWithoutAutopilot(engine, play);
    }
    return so;
}

struct SessionResult {
    long frames = 0;
    double wallSeconds = 0;
    double gameSeconds = 0;   // unscaled frame time handed to the game
    double firstFrameMs = -1; // window: from the program's start to the first frame presented
    int displayHz = 0;        // window: the rate frames were drawn at
    FrameStats stats;         // window sessions only
};

// As early as this program can tell: before main, after the dynamic loader.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

// Repeats frames until a limit is reached or the window closes; prints each finished run when asked.
// The host repeats the frame (HostLoop): the desktop returns here when it ends; a browser never
// returns and calls the frame once per animation frame, so all the frame uses is on the heap.
// A replay steps the recorded frames instead, feeding their input where the autopilot would; a
// recording reads each frame's input after it.
SessionResult RunSession(eng::Engine& engine, const CommandLine& cl, RunRecorder& recorder,
                         ReplayReader* replay, ReplayWriter* recording, std::shared_ptr<ReplayWriter> online,
                         std::shared_ptr<RunCutter> cutter, eng::RunProofClient* client) {
    struct Loop {
        eng::Engine& engine;
        RunRecorder& recorder;
        ReplayReader* replay;
        ReplayWriter* recording;
        const bool headless, summary;
        // A run that can never end stops an unattended session with an error instead of holding it
        // for ever.
        const bool unattended;
        const SessionLimits limits;
        SessionResult result;
        size_t printed = 0;
        eng::FramePacer pacer;
        std::chrono::steady_clock::time_point wallStart;
        // The online client's recording of the session: each run that ends gets it, up to its end.
        std::shared_ptr<ReplayWriter> online;
        eng::RunProofClient* client = nullptr;
        size_t attached = 0;
        // A run's recording: its first frame is fed without the tap on the page its player saw.
        bool firstOfRun = false;
        // Each run's recording of its own, when its start allows one.
        std::shared_ptr<RunCutter> cutter;
        std::string runsFolder; // --record-runs

        bool Done() const {
            if (unattended && recorder.frozen()) return true;
            if (replay) return replay->Done();
            if (limits.frames > 0 && result.frames >= limits.frames) return true;
            if (limits.wallSeconds > 0 &&
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count() >=
                    limits.wallSeconds)
                return true;
            return limits.runs > 0 && long(recorder.records.size()) >= limits.runs;
        }
        bool Frame() {
            if (Done()) return false;
            if (replay) {
                const float dt = replay->FeedNext(engine, firstOfRun);
                firstOfRun = false;
                if (auto seed = replay->seedFed()) recorder.seedOfRun = *seed;
                engine.Step(dt);
            } else if (!engine.Frame()) {
                return false;
            }
            if ((online || cutter) && recorder.records.size() > attached) {
                attached = recorder.records.size();
                std::vector<ReplayResult> results;
                for (const RunRecord& r : recorder.records)
                    results.push_back({r.run, r.score, r.frames, r.cause});
                // The run's own recording proves it at the cost of that run; the session's, from the
                // program's start, when its start could not be cut.
                std::optional<std::string> cut = cutter ? cutter->Take(results.back()) : std::nullopt;
                if (!cut && online) cut = online->Snapshot(results);
                if (!cut) cut = std::string(); // a replay's run that could not be cut: no file
                if (client) client->AttachRecording(*cut, recorder.records.back().score);
                if (!runsFolder.empty() && !cut->empty()) {
                    std::ofstream out(runsFolder + "/run-" + std::to_string(attached) + ".rec",
                                      std::ios::binary | std::ios::trunc);
                    out << *cut;
                    if (!out.flush()) eng::Log::Error("cannot write the run's recording into " + runsFolder);
                }
                if (eng::Platform::InBrowser()) g_pageRun = std::move(*cut);
            }

            if (!headless) {
                const auto now = std::chrono::steady_clock::now();
                if (result.frames == 0)
                    result.firstFrameMs =
                        std::chrono::duration<double, std::milli>(now - kProgramStart).count();
                result.stats.AddPresented(now, engine.LastWorkSeconds());
            }
            ++result.frames;
            if (summary)
                for (; printed < recorder.records.size(); ++printed)
                    std::cout << RunLine(recorder.records[printed]) << "\n" << std::flush;
            if (!headless && !eng::HostLoop::HostPaced() && !Done()) pacer.Wait(engine.DisplayRate());
            return true;
        }
    };
    const auto wallStart = std::chrono::steady_clock::now();
    auto loop = std::make_shared<Loop>(Loop{engine,
                                            recorder,
                                            replay,
                                            recording,
                                            cl.headless,
                                            cl.summary,
                                            cl.headless || cl.autoplay,
                                            LimitsOf(cl),
                                            {},
                                            0,
                                            {},
                                            wallStart,
                                            std::move(online),
                                            client,
                                            0,
                                            replay && replay->header().start.has_value(),
                                            std::move(cutter),
                                            cl.recordRuns});
    // A window draws at the display's rate (or --fps), stepping the game at its own fixed step, so
    // a recording reads the input of every step, however many a drawn frame holds.
    if (recording || loop->online || loop->cutter)
        engine.onAfterStep = [recording, online = loop->online, cutter = loop->cutter, &engine] {
            if (recording) recording->Frame();
            if (online) online->Frame();
            if (cutter) cutter->AfterStep(engine);
        };
    if (!cl.headless) {
        loop->result.displayHz = engine.DisplayRate();
        loop->result.stats = FrameStats(1000.0 / engine.DisplayRate());
    }
    const double startTime = eng::Time::UnscaledTime();
    eng::HostLoop::Run([loop] { return loop->Frame(); });
    engine.onAfterStep = nullptr;
    SessionResult result = loop->result;
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    result.gameSeconds = eng::Time::UnscaledTime() - startTime;
    return result;
}

std::string SummaryLine(const SessionResult& r, size_t runs) {
    char buf[320];
    std::snprintf(buf, sizeof buf,
                  "{\"runs\":%zu,\"frames\":%ld,\"wall_seconds\":%.3f,\"game_seconds\":%.3f,"
                  "\"frames_per_second\":%.1f,\"peak_rss_mb\":%.1f",
                  runs, r.frames, r.wallSeconds, r.gameSeconds,
                  r.wallSeconds > 0 ? double(r.frames) / r.wallSeconds : 0.0, PeakRssMb());
    std::string line = buf;
    if (r.firstFrameMs >= 0) {
        std::snprintf(buf, sizeof buf, ",\"first_frame_ms\":%.1f", r.firstFrameMs);
        line += buf;
    }
    if (r.displayHz > 0) line += ",\"display_hz\":" + std::to_string(r.displayHz);
    return line + r.stats.JsonFields() + "}";
}

} // namespace

int RunProgram(const CommandLine& given) {
    using namespace eng;
    SceneConfig config;
    std::vector<std::string> errors;
    if (!LoadSceneConfig(given.configDir, config, errors)) {
        // A person reads the first few; thousands of lines would bury them.
        constexpr size_t kShown = 20;
        for (size_t i = 0; i < errors.size() && i < kShown; ++i)
            std::cerr << "quillaby: " << errors[i] << "\n";
        if (errors.size() > kShown)
            std::cerr << "quillaby: \u2026 and " << errors.size() - kShown << " more\n";
        return 2;
    }
    // A recording names the config it ran with (instant ads included): played over another, it would
    // tell another story.
    std::string digest;
    ApplyPageServer(config.services.gameServices.serverUrl);
    const bool online = given.replay.empty() && !config.services.gameServices.serverUrl.empty();
    // A page keeps its session's recording too, for a test to prove its runs on another build.
    const bool keepSession =
        given.replay.empty() && (online || eng::Platform::InBrowser() || !given.recordRuns.empty());
    if (!given.record.empty() || !given.replay.empty() || keepSession)
        digest = ConfigDigest(given.configDir, errors);
    const std::string instant = "+instant-ads";
    std::optional<ReplayReader> replay;
    CommandLine cl = given;
    if (!given.replay.empty()) {
        std::string error;
        replay = ReplayReader::Load(given.replay, error);
        if (!replay) {
            std::cerr << "quillaby: " << error << "\n";
            return 2;
        }
        if (replay->header().config == digest + instant) cl.instantAds = true;
        if (cl.instantAds) digest += instant;
        if (replay->header().config != digest) {
            std::cerr << "quillaby: " << given.replay << " was recorded with another config (digest "
                      << replay->header().config << ", " << given.configDir << " has " << digest
                      << "); replay it with the config it was made with\n";
            return 2;
        }
        // Headless at the recorded size, from the recorded saved values in memory: it saves nothing.
        cl.headless = true;
        cl.width = replay->header().width;
        cl.height = replay->header().height;
        cl.dataDir.clear();
        cl.seed = replay->header().seed;
    } else if (cl.instantAds && !digest.empty()) {
        digest += instant;
    }
    if (cl.instantAds) {
        config.services.desktopAds.startSeconds = 0;
        config.services.desktopAds.loadSeconds = 0;
        config.services.desktopAds.videoSeconds = 0;
    }
    const uint64_t baseSeed =
        cl.seed ? *cl.seed
                : (cl.headless ? 1 : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    Random::InitState(baseSeed);
    // The summary owns stdout, in a window as headless; warnings and errors still reach stderr.
    if (cl.summary) Log::SetStderrMinimum(LogLevel::Warning);

    // Only a window can have an audio device: headless runs never make the sounds.
    if (!cl.headless) Assets::PrepareClipsInBackground(SoundCache::DefaultDir());
    // A log that cannot be written is found before the session, not after it.
    if (!cl.logFile.empty() && !Log::SetFile(cl.logFile)) {
        std::cerr << "quillaby: --log-file " << cl.logFile << ": cannot be written (" << Log::FileError()
                  << ")\n";
        return 1;
    }
    // On the heap: in a browser the session outlives this call's stack (see RunSession).
    EngineConfig ec = EngineConfigOf(cl);
    if (online) ec.gameServicesUrl = config.services.gameServices.serverUrl;
    auto owned = std::make_unique<Engine>(ec);
    Engine& engine = *owned;
#ifdef __EMSCRIPTEN__
    // The page's frames run after this stack has unwound, which destroys what it owns: the engine
    // belongs to the page for as long as it is open.
    (void)owned.release();
#endif
    std::string error;
    if (!engine.Init(error)) {
        std::cerr << "quillaby: " << error << "\n";
        return 1;
    }
    if (replay) LoadPrefs(replay->header(), engine.Store());
    // The size the game's touches are measured in: the window's or the page's own, which a browser
    // sets from its canvas.
    const int recordW = eng::Screen::OutputWidth() > 0 ? eng::Screen::OutputWidth() : cl.width;
    const int recordH = eng::Screen::OutputHeight() > 0 ? eng::Screen::OutputHeight() : cl.height;
    ReplayWriter recording;
    if (!cl.record.empty() &&
        !recording.Open(cl.record, {baseSeed, digest, recordW, recordH, engine.Store().Entries(), {}, {}, {}},
                        error)) {
        std::cerr << "quillaby: " << error << "\n";
        return 1;
    }
    ReplayWriter* writer = cl.record.empty() ? nullptr : &recording;
    // A run sent to the online leaderboard is proven by its own recording (RunCut.h), or by the
    // session's up to its end when its start could not be cut.
    auto* client = dynamic_cast<RunProofClient*>(GameServices::Installed());
    // On the heap and shared: in a browser the session outlives this call's stack.
    auto sessionRecording = std::make_shared<ReplayWriter>();
    if (keepSession)
        sessionRecording->OpenInMemory(
            {baseSeed, digest, recordW, recordH, engine.Store().Entries(), {}, {}, {}});
    Input::SetKeyboardSlideSpeed(config.scene.keyboardSlidePixelsPerSecond);
    Scene& scene = engine.GetScene();
    scene.SetBuilder([config](Scene& s) { BuildGameScene(s, config); });
    scene.Build();
    engine.AddOverlay([](eng::Renderer& r) { eng::UISystem::Draw(r); });
    // The log console's GUI, over the pages; inactive without a renderer.
    eng::ImGuiLayer::Attach(engine);
    // A window that loses focus mid-run pauses it, as the HUD's pause control would; a recording
    // says when, for its replay to pause there too.
    engine.onFocusChanged = [writer, sessionRecording, keepSession](bool focused) {
        if (!focused && writer) writer->FocusLost();
        if (!focused && keepSession) sessionRecording->FocusLost();
        DesktopControls::FocusChanged(focused);
    };

    const SessionObjects session =
        StartSession(engine, cl, baseSeed, writer, keepSession ? sessionRecording : nullptr);
    std::shared_ptr<RunCutter> cutter;
    if (keepSession || !cl.recordRuns.empty()) {
        cutter =
            std::make_shared<RunCutter>(ReplayHeader{baseSeed, digest, recordW, recordH, {}, {}, {}, {}});
        cutter->Watch(*session.recorder, engine);
    }
    if (replay && replay->header().start) {
        // A run's own recording: from a fresh game brought to the start it names.
        session.recorder->seedOfRun = replay->header().seed;
        if (!ReachRunStart(engine, *replay->header().start, replay->header().seed, error)) {
            std::cerr << "quillaby: " << given.replay << ": " << error << "\n";
            return 1;
        }
    }
    if (eng::Platform::InBrowser() && keepSession) {
        g_pageRecording = sessionRecording;
        g_pageRecorder = session.recorder;
    }
    const SessionResult result = RunSession(engine, cl, *session.recorder, replay ? &*replay : nullptr,
                                            writer, keepSession ? sessionRecording : nullptr, cutter, client);
    std::vector<ReplayResult> results;
    for (const RunRecord& r : session.recorder->records)
        results.push_back({r.run, r.score, r.frames, r.cause});
    if (writer && !recording.Close(results, error)) {
        std::cerr << "quillaby: " << error << "\n";
        return 1;
    }
    if (!cl.screenshot.empty()) {
        if (!engine.SaveScreenshot(cl.screenshot)) {
            std::cerr << "quillaby: screenshot " << cl.screenshot << " was not written\n";
            return 1;
        }
        Log::Info("screenshot written: " + cl.screenshot);
    }
    if (cl.summary) {
        std::string line = SummaryLine(result, session.recorder->records.size());
        if (session.shop) line.insert(line.size() - 1, session.shop->JsonFields());
        std::cout << line << "\n";
    }
    // A run's recording numbers its run as its session did.
    if (replay && replay->header().start && results.size() == 1 && replay->results().size() == 1)
        results[0].run = replay->results()[0].run;
    if (replay && results != replay->results()) {
        // Say where the stories part: the first run that ended otherwise.
        size_t i = 0;
        while (i < results.size() && i < replay->results().size() && results[i] == replay->results()[i]) ++i;
        std::cerr << "quillaby: " << given.replay << " replayed otherwise: recorded "
                  << (i < replay->results().size() ? Describe(replay->results()[i]) : "no more runs")
                  << ", replayed " << (i < results.size() ? Describe(results[i]) : "no more runs") << "\n";
        return 1;
    }
    if (!cl.logFile.empty() && !Log::FileError().empty()) return 1; // said when it failed
    return (cl.headless || cl.autoplay) && session.recorder->frozen() ? 1 : 0;
}

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's session so far as a recording (every frame, the runs that ended), for a test to replay
// on another build: a run recorded in a browser verifies on the desktop's server. Empty before the
// session starts. The text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quillaby_session_recording() {
    static std::string text;
    text.clear();
    if (g_pageRecording && g_pageRecorder) {
        std::vector<ReplayResult> results;
        for (const RunRecord& r : g_pageRecorder->records)
            results.push_back({r.run, r.score, r.frames, r.cause});
        text = g_pageRecording->Snapshot(results);
    }
    return text.c_str();
}

// The recording the page's last finished run was proven by: its own from its Play (or the session's
// when its start could not be cut). Empty before a run has ended.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quillaby_run_recording() { return g_pageRun.c_str(); }
#endif
