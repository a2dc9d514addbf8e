#include "platform/loop/Engine.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/audio/AudioSystem.h"
#include "platform/engine/ComponentList.h"
#include "platform/engine/Log.h"
#include "platform/engine/Platform.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/loop/PageLifecycle.h"
#include "platform/loop/SlowFrames.h"
#include "platform/loop/StepClock.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/StepPoses.h"
#include "platform/render/Window.h"
#include "platform/render/WorldRenderer.h"
#include "platform/services/PlatformServices.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/UISystem.h"

namespace eng {
namespace {
constexpr int kMaxStepsPerFrame = 8;
// A frame whose work took less than this share of its period leaves room for deferred upkeep.
constexpr double kReclaimWorkShare = 0.4;
constexpr float kMaxFrameTime = 1.0f / 3.0f; // a long stall is not replayed as many steps
} // namespace

Engine::Engine(EngineConfig config) : _config(std::move(config)), _created(std::chrono::steady_clock::now()) {
    _current = this;
    Time::Reset();
    Time::SetFixedDeltaTime(_config.fixedDeltaTime);
    Input::Clear();
    Platform::SetHeadless(_config.headless);
    _world = std::make_unique<WorldRenderer>();
    if (!_config.logFile.empty() && !Log::SetFile(_config.logFile))
        Log::Error("log file " + _config.logFile + ": cannot be opened for writing");
    _scene = std::make_unique<Scene>();
}

Engine::~Engine() {
    if (_slowFrames)
        for (const std::string& line : _slowFrames->Lines()) Log::Info(line);
    PageLifecycle::Stop();
    Platform::DeferReclaims(false);
    _scene.reset(); // every object goes through OnDestroy while the services still exist
    PhysicsSystem::ResetWorld();
    _services.reset(); // their tables are in the store's file
    _currentStore = nullptr;
    _store.reset();
    _overlays.clear();
    _renderer.reset();
    _window.reset();
    AudioSystem::Get().Close();
    if (_sdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (_current == this) _current = nullptr;
    if (!_config.logFile.empty()) Log::SetFile("");
}

Engine* Engine::_current = nullptr;

Engine* Engine::Current() { return _current; }

bool Engine::Init(std::string& error) {
    _store = _config.dataDir.empty() ? SettingsStore::OpenInMemory() : SettingsStore::Open(_config.dataDir);
    _currentStore = _store.get();
    _services = std::make_unique<PlatformServices>(*_store, !_config.headless && _config.serviceScreens,
                                                   !_config.headless, _config.gameServicesUrl);

    if (_config.headless) {
        if (_config.render) {
            _renderer = Renderer::CreateOffscreen(_config.width, _config.height);
            if (!_renderer) {
                error = "cannot create the offscreen renderer";
                return false;
            }
        }
    } else {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error = std::string("cannot start video: ") + SDL_GetError();
            return false;
        }
        _sdlVideo = true;
        _window = Window::Create(_config.title, _config.width, _config.height);
        if (!_window) {
            error = std::string("cannot open the window: ") + SDL_GetError();
            return false;
        }
        _renderer = Renderer::CreateForWindow(*_window);
        if (!_renderer) {
            error = std::string("cannot create a renderer: ") + SDL_GetError();
            return false;
        }
        _renderer->SetPictureCache(_config.pictureCacheDir);
        _poses = std::make_unique<StepPoses>();
        FollowDisplay();
        if (_config.openAudio) AudioSystem::Get().Open();
        PageLifecycle::Watch(*this);
    }
    UpdateScreenArea();
    return true;
}

void Engine::UpdateScreenArea() {
    // Headless, the output is the configured size (an offscreen picture stays at the first one).
    const bool drawn = _renderer && !_config.headless;
    const int outW = drawn ? _renderer->Width() : _config.width;
    const int outH = drawn ? _renderer->Height() : _config.height;
    // The play field stays portrait: a wide window gets bars at the sides; a narrow one gets bars
    // above and below when the whole field must stay in view.
    int w = outW, h = outH;
    if (w * 16 > h * 9)
        w = h * 9 / 16;
    else if (_config.keepPlayAreaAspect)
        h = w * 16 / 9;
    const ScreenRect before = Screen::Area();
    Screen::SetArea({(outW - w) / 2, (outH - h) / 2, w, h}, outW, outH);
    // Fingers down are measured in the play area's pixels: they stay where they are on the screen.
    if ((before.width != w || before.height != h) && before.width > 0 && before.height > 0) {
        const Vec2 scale{float(w) / float(before.width), float(h) / float(before.height)};
        Input::ScaleFingers(scale);
        UISystem::ScalePointer(scale);
    }
}

void Engine::ResizeHeadless(int w, int h) {
    if (!_config.headless || w <= 0 || h <= 0 || (w == _config.width && h == _config.height)) return;
    if (_renderer && !_resizeSaid) {
        Log::Warning("the output changed to " + std::to_string(w) + "x" + std::to_string(h) +
                     "; the picture keeps its first size");
        _resizeSaid = true;
    }
    _config.width = w;
    _config.height = h;
    UpdateScreenArea();
}

void Engine::Step(float unscaledDelta) {
    // What another copy of the game saved is read a few times a second, not before every read.
    if (_store) _store->NextFrame(Time::UnscaledTime());
    unscaledDelta = std::clamp(unscaledDelta, 0.0f, kMaxFrameTime);
    // The autopilot feeds its finger here, so this frame's input already carries it.
    if (onBeforeFrame) onBeforeFrame();
    Input::BeginFrame(unscaledDelta);
    Time::BeginFrame(unscaledDelta);
    AudioSystem::Get().Advance(unscaledDelta);
    // Answers of the platform's services arrive here, before any behaviour of this frame runs.
    if (_services) _services->Tick();

    Scene& scene = *_scene;
    const float fixed = Time::FixedDeltaTime();
    _accumulator += Time::DeltaTime();
    int steps = 0;
    while (_accumulator + 1e-9 >= fixed && steps < kMaxStepsPerFrame) {
        Time::SetInFixedStep(true);
        scene.RunFixedUpdate();
        PhysicsSystem::Step(fixed);
        Time::SetInFixedStep(false);
        _accumulator -= fixed;
        ++steps;
    }
    if (steps == kMaxStepsPerFrame) _accumulator = 0;

    scene.RunStarts();
    scene.RunUpdate();
    scene.RunRoutines();
    scene.RunLateUpdate();
    const float dt = Time::DeltaTime();
    for (auto* p : ComponentList<ParticleSystem>::All()) p->Simulate(dt);
    scene.ProcessDestroys();
    if (onAfterStep) onAfterStep();
}

void Engine::RenderFrame() {
    if (!_renderer) return;
    UpdateScreenArea();
    _renderer->BeginFrame(_window ? _poses->Steps() : 0);
    // The world draws the whole play area (its camera's colour where no sprite covers it); only bars
    // beside it, or a frame without a camera, need clearing.
    const ScreenRect a = Screen::Area();
    if (!Camera::Main() || a.x > 0 || a.y > 0 || a.width < _renderer->Width() ||
        a.height < _renderer->Height())
        _renderer->Clear({0.02f, 0.02f, 0.03f, 1});
    _world->Draw(*_renderer, _window ? _poses.get() : nullptr);
    for (auto& o : _overlays) o(*_renderer);
}

void Engine::Present() {
    if (_renderer) _renderer->Present();
}

bool Engine::SaveScreenshot(const std::string& path) {
    if (!_renderer) {
        Log::Error("screenshot " + path + ": no renderer");
        return false;
    }
    RenderFrame();
    return _renderer->SavePng(path);
}

void Engine::AddOverlay(std::function<void(Renderer&)> draw) { _overlays.push_back(std::move(draw)); }

bool Engine::PumpEvents() {
    if (!_window) return !_quit;
    EventPump::Hooks hooks;
    hooks.seeFirst = _eventHook;
    hooks.focusChanged = onFocusChanged;
    hooks.resized = [this] {
        UpdateScreenArea();
        if (_renderer) _renderer->RedrawAll(); // a new window surface holds no frame
    };
    // A software window presents only what changed: shown again, it needs the whole frame.
    hooks.exposed = [this] {
        if (_renderer) _renderer->RedrawAll();
    };
    if (!_pump.Pump(*_window, hooks)) _quit = true;
    return !_quit;
}

void Engine::FollowDisplay() {
    int rate = _config.fps;
    if (rate <= 0) {
        SDL_DisplayMode mode{};
        const int display = SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(_window->SdlWindow()));
        rate = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
                   ? mode.refresh_rate
                   : 60;
    }
    if (rate != _displayRate || _presented == 0)
        Log::Info("frames drawn at " + std::to_string(rate) + " Hz" +
                  (_config.fps > 0 ? " (--fps)" : " (the display's rate)"));
    _displayRate = rate;
}

void Engine::NoteCosts(FrameBreakdown& costs,
                       const std::array<std::chrono::steady_clock::time_point, 4>& at) {
    // Start-up settles in the first second, as the closing summary counts it.
    if (_presented == 0 || at[0] - _firstPresent < std::chrono::seconds(1)) {
        if (_presented == 0) _firstPresent = at[3];
        return;
    }
    auto ms = [](auto from, auto to) { return std::chrono::duration<double, std::milli>(to - from).count(); };
    costs.workMs = ms(at[0], at[3]);
    costs.stepMs = ms(at[0], at[1]);
    costs.drawMs = ms(at[1], at[2]);
    costs.presentMs = ms(at[2], at[3]);
    costs.costs = _renderer->LastFrameCosts();
    if (!_slowFrames) _slowFrames = std::make_unique<SlowFrames>();
    _slowFrames->Add(costs);
}

bool Engine::Frame() {
    if (_quit) return false;
    if (!_window) {
        Step(_config.fixedDeltaTime);
        return true;
    }
    if (!PumpEvents()) return false;
    using clock = std::chrono::steady_clock;
    const auto now = clock::now();
    if (_presented > 0 && _presented % 120 == 0) FollowDisplay(); // the window may have moved
    const double fixed = _config.fixedDeltaTime;
    FrameBreakdown costs;
    costs.frame = _presented;
    if (_presented == 0) Platform::DeferReclaims(true);
    // Handing memory back takes a millisecond or more: not on the frame that asked (a run's end,
    // busy already) but on one after a frame that left most of its period free.
    if (_presented > 0 && _lastWorkSeconds < kReclaimWorkShare / _displayRate) Platform::ReclaimIfPending();
    if (_presented == 0) {
        // The first frame has no predecessor: it runs with no time passed.
        Step(0);
        _poses->NoteStep();
    } else {
        const double elapsed = std::chrono::duration<double>(now - _lastFrameStart).count();
        const FrameSteps frame =
            StepsForFrame(_behind, elapsed, 1.0 / _displayRate, fixed, kMaxStepsPerFrame, kMaxFrameTime);
        for (int i = 0; i < frame.steps; ++i) {
            Step(float(fixed));
            _poses->NoteStep();
        }
        _behind = frame.behind;
        costs.steps = frame.steps;
    }
    const auto stepped = clock::now();
    _lastFrameStart = now;
    _poses->SetBlend(float(_behind / fixed));
    // A hit-stop: the last picture stays on screen while the game runs on.
    if (_presented > 0 && Camera::Main() && Camera::Main()->HoldingPicture()) return true;
    // The first frame draws every picture for the first time: a pass that only notes them, then
    // all of them rasterised on several threads at once, then the frame itself.
    if (_presented == 0 && _renderer) {
        _renderer->GatherSvgs();
        RenderFrame();
        _renderer->MakeGatheredSvgs();
    }
    RenderFrame();
    const auto drawn = clock::now();
    Present();
    const auto presented = clock::now();
    _lastWorkSeconds = std::chrono::duration<double>(presented - now).count();
    NoteCosts(costs, {now, stepped, drawn, presented});
    if (_presented++ == 0) {
        const double ms = std::chrono::duration<double, std::milli>(clock::now() - _created).count();
        Log::Info("first frame presented " + std::to_string(std::lround(ms)) +
                  " ms after the engine started");
    }
    return true;
}

} // namespace eng
