#include "app/Program.h"

#include <cstdio>
#include <iostream>

#include "app/PlaceholderScene.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"

int RunProgram(const CommandLine& cl) {
    using namespace eng;
    if (cl.seed) Random::InitState(*cl.seed);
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
    engine.GetScene().SetBuilder(BuildPlaceholderScene);
    engine.GetScene().Build();

    const long frameLimit =
        cl.frames > 0 ? cl.frames : (cl.seconds > 0 ? long(cl.seconds * 60.0 + 0.5) : (cl.headless ? 600 : 0));
    if (cl.headless) {
        engine.StepFrames(int(frameLimit));
    } else {
        engine.RunWindow(frameLimit);
    }
    if (!cl.screenshot.empty()) {
        if (!engine.SaveScreenshot(cl.screenshot)) return 1;
        Log::Info("screenshot written: " + cl.screenshot);
    }
    return 0;
}
