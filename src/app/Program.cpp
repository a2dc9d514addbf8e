#include "app/Program.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/Assets.h"
#include "app/Autopilot.h"
#include "app/DesktopControls.h"
#include "app/GameScene.h"
#include "app/PlayControl.h"
#include "app/RunRecorder.h"
#include "app/SceneConfig.h"
#include "platform/debug/ImGuiLayer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/UISystem.h"

namespace {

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
                  "\"game_seconds\":%.3f,\"max_length\":%d,\"cause\":\"%s\",\"rss_mb\":%.1f}",
                  r.run, (unsigned long long)r.seed, r.score, r.best, r.screens, r.frames, r.gameSeconds,
                  r.maxLength, r.cause.c_str(), CurrentRssMb());
    return buf;
}

} // namespace

int RunProgram(const CommandLine& cl) {
    using namespace eng;
    SceneConfig config;
    std::vector<std::string> errors;
    if (!LoadSceneConfig(cl.configDir, config, errors)) {
        for (auto& e : errors) std::cerr << "quillaby: " << e << "\n";
        return 2;
    }
    const uint64_t baseSeed =
        cl.seed ? *cl.seed
                : (cl.headless ? 1 : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    Random::InitState(baseSeed);
    if (cl.headless && cl.summary) Log::SetStderrEnabled(false);

    Assets::PrepareClipsInBackground();
    EngineConfig ec;
    ec.headless = cl.headless;
    ec.width = cl.width;
    ec.height = cl.height;
    ec.dataDir = cl.dataDir;
    ec.logFile = cl.logFile;
    ec.render = !cl.headless || !cl.screenshot.empty();
    Engine engine(ec);
    std::string error;
    if (!engine.Init(error)) {
        std::cerr << "quillaby: " << error << "\n";
        return 1;
    }
    Input::SetKeyboardSlideSpeed(config.scene.keyboardSlidePixelsPerSecond);
    Scene& scene = engine.GetScene();
    scene.SetBuilder([config](Scene& s) { BuildGameScene(s, config); });
    scene.Build();
    engine.AddOverlay([](eng::Renderer& r) { eng::UISystem::Draw(r); });
    // The log console's GUI, over the pages; inactive without a renderer.
    eng::ImGuiLayer::Attach(engine);
    // A window that loses focus mid-run pauses it, as the HUD's pause control would.
    engine.onFocusChanged = [](bool focused) {
        if (!focused && DesktopControls::instance) DesktopControls::instance->OnFocusLost();
    };

    GameObject* session = scene.CreateObject("Session");
    session->DontDestroyOnLoad();
    auto* recorder = session->AddComponent<RunRecorder>();
    recorder->seedOfRun = baseSeed;
    int played = 0;
    auto play = [&] {
        // Every run starts from its own seed, so any one of them repeats alone.
        const uint64_t seed = baseSeed + uint64_t(played++);
        Random::InitState(seed);
        recorder->seedOfRun = seed;
        PressPlay(engine);
    };
    Autopilot* pilot = cl.autoplay ? session->AddComponent<Autopilot>() : nullptr;
    // A frame of no length starts every object, so a run can begin before the first real frame.
    engine.Step(0);
    if (pilot) {
        pilot->pressPlay = play;
        engine.onBeforeFrame = [pilot] { pilot->Drive(); };
    } else {
        StartWithoutAutopilot(engine, play);
    }

    const long runsWanted = cl.runs > 0 ? cl.runs : 0;
    long frameLimit = cl.frames > 0 ? cl.frames : (cl.seconds > 0 ? long(cl.seconds * 60.0 + 0.5) : 0);
    if (cl.headless && frameLimit == 0 && runsWanted == 0) frameLimit = cl.autoplay ? 0 : 600;
    const long runsLimit =
        (cl.headless && cl.autoplay && frameLimit == 0 && runsWanted == 0) ? 1 : runsWanted;

    size_t printed = 0;
    auto printNew = [&] {
        if (!cl.summary) return;
        for (; printed < recorder->records.size(); ++printed)
            std::cout << RunLine(recorder->records[printed]) << "\n" << std::flush;
    };
    const auto wallStart = std::chrono::steady_clock::now();
    std::vector<double> frameMs, workMs;
    auto lastFrame = wallStart;
    long frames = 0;
    auto done = [&] {
        if (frameLimit > 0 && frames >= frameLimit) return true;
        return runsLimit > 0 && long(recorder->records.size()) >= runsLimit;
    };
    if (cl.headless) {
        while (!done()) {
            engine.Step(ec.fixedDeltaTime);
            ++frames;
            printNew();
        }
    } else {
        engine.RunWindow(0, [&] {
            // Frame times as the player sees them: from one presented frame to the next.
            const auto now = std::chrono::steady_clock::now();
            if (frames > 0)
                frameMs.push_back(std::chrono::duration<double, std::milli>(now - lastFrame).count());
            workMs.push_back(engine.LastWorkSeconds() * 1000.0);
            lastFrame = now;
            ++frames;
            printNew();
            if (done()) engine.RequestQuit();
        });
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (!cl.screenshot.empty()) {
        if (!engine.SaveScreenshot(cl.screenshot)) return 1;
        Log::Info("screenshot written: " + cl.screenshot);
    }
    if (cl.summary) {
        char buf[256];
        std::snprintf(buf, sizeof buf,
                      "{\"runs\":%zu,\"frames\":%ld,\"wall_seconds\":%.3f,\"frames_per_second\":%.1f,\"peak_"
                      "rss_mb\":%.1f}",
                      recorder->records.size(), frames, wall, wall > 0 ? double(frames) / wall : 0.0,
                      PeakRssMb());
        std::string line = buf;
        if (!frameMs.empty()) {
            // Window sessions: the frame-time spread after the first second (start-up settles there).
            double sum = 0;
            std::vector<double> settled, work;
            for (size_t i = 0; i < frameMs.size(); ++i) {
                sum += frameMs[i];
                if (sum > 1000.0) {
                    settled.push_back(frameMs[i]);
                    if (i + 1 < workMs.size()) work.push_back(workMs[i + 1]);
                }
            }
            if (!settled.empty()) {
                auto over = [](const std::vector<double>& v) {
                    return long(std::count_if(v.begin(), v.end(), [](double ms) { return ms > 16.7; }));
                };
                const long overInterval = over(settled), overWork = over(work);
                std::sort(settled.begin(), settled.end());
                std::sort(work.begin(), work.end());
                auto p99 = [](const std::vector<double>& v) {
                    return v.empty() ? 0.0 : v[std::min(v.size() - 1, v.size() * 99 / 100)];
                };
                char extra[320];
                std::snprintf(extra, sizeof extra,
                              ",\"median_frame_ms\":%.2f,\"p99_frame_ms\":%.2f,\"frames_over_16_7ms\":%ld,"
                              "\"median_work_ms\":%.2f,\"p99_work_ms\":%.2f,\"work_over_16_7ms\":%ld}",
                              settled[settled.size() / 2], p99(settled), overInterval,
                              work.empty() ? 0.0 : work[work.size() / 2], p99(work), overWork);
                line.pop_back();
                line += extra;
            }
        }
        std::cout << line << "\n";
    }
    return 0;
}
