/*
 * Drives the game: SDL events become input, the scene advances by fixed physics steps and then
 * per-frame updates, and the world and overlays are drawn on top of each other. RunWindow repeats
 * PumpEvents, Step, RenderFrame and Present, while a headless caller invokes Step or StepFrames
 * itself after Init. UpdateScreenArea sets the play area that both the drawing and the pointer
 * conversion rely on. Time, input, physics, audio and the current store are process-wide, which is
 * why only one engine can exist at a time.
 */
#include "platform/engine/Engine.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/audio/AudioSystem.h"
#include "platform/engine/ComponentList.h"
#include "platform/engine/Log.h"
#include "platform/engine/Platform.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/Window.h"
#include "platform/render/WorldRenderer.h"
#include "platform/store/SettingsStore.h"

namespace eng {
namespace {
Engine* g_engine = nullptr;
// With a 1/60 s step, eight steps cover about 0.133 s, so a frame clamped to 1/3 s (20 steps)
// meets this cap first.
constexpr int kMaxStepsPerFrame = 8;
constexpr float kMaxFrameTime = 1.0f / 3.0f; // a long stall is not replayed as many steps

// Writes `key` only when it returns true, so callers must test the result before reading it.
// Scancodes name physical key positions, whatever the keyboard layout.
bool MapKey(SDL_Scancode sc, Key& key) {
    switch (sc) {
    case SDL_SCANCODE_LEFT: key = Key::Left; return true;
    case SDL_SCANCODE_RIGHT: key = Key::Right; return true;
    case SDL_SCANCODE_ESCAPE: key = Key::Escape; return true;
    case SDL_SCANCODE_P: key = Key::P; return true;
    case SDL_SCANCODE_F11: key = Key::F11; return true;
    case SDL_SCANCODE_SPACE: key = Key::Space; return true;
    case SDL_SCANCODE_RETURN: key = Key::Return; return true;
    case SDL_SCANCODE_GRAVE: key = Key::Backquote; return true;
    default: return false;
    }
}
} // namespace

Engine::Engine(EngineConfig config) : _config(std::move(config)), _created(std::chrono::steady_clock::now()) {
    g_engine = this;
    Time::Reset();
    Time::SetFixedDeltaTime(_config.fixedDeltaTime);
    Input::Clear();
    Platform::SetHeadless(_config.headless);
    if (!_config.logFile.empty() && !Log::SetFile(_config.logFile))
        Log::Error("log file " + _config.logFile + ": cannot be opened for writing");
    _scene = std::make_unique<Scene>();
}

// The order matters: the scene goes while the services exist, overlays go before the renderer they
// draw with, and SDL video is shut down after the window is gone.
Engine::~Engine() {
    _scene.reset(); // every object goes through OnDestroy while the services still exist
    PhysicsSystem::ResetWorld();
    if (SettingsStore::Current() == _store.get()) SettingsStore::SetCurrent(nullptr);
    _store.reset();
    _overlays.clear();
    _renderer.reset();
    _window.reset();
    AudioSystem::Get().Close();
    if (_sdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (g_engine == this) g_engine = nullptr;
    if (!_config.logFile.empty()) Log::SetFile("");
}

Engine* Engine::Current() { return g_engine; }

// On failure, whatever was already created stays in the members and is released by the destructor.
bool Engine::Init(std::string& error) {
    _store = _config.dataDir.empty() ? SettingsStore::OpenInMemory() : SettingsStore::Open(_config.dataDir);
    SettingsStore::SetCurrent(_store.get());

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
        // Set straight after SDL starts, so that a later failure in Init still gets the matching
        // SDL_QuitSubSystem.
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
        if (_config.openAudio) AudioSystem::Get().Open();
    }
    UpdateScreenArea();
    return true;
}

void Engine::UpdateScreenArea() {
    const int outW = _renderer ? _renderer->width() : _config.width;
    const int outH = _renderer ? _renderer->height() : _config.height;
    // The play field stays portrait: a wide window gets bars at the sides.
    int w = outW;
    // For a 1920x1080 output this gives 607, so the area starts at x = (1920 - 607) / 2 = 656. At
    // 540x960 the limit is 540 and there are no bars.
    const int maxW = outH * 9 / 16;
    if (w > maxW) w = maxW;
    Screen::SetArea({(outW - w) / 2, 0, w, outH}, outW, outH);
}

void Engine::Step(float unscaledDelta) {
    const auto wallStart = std::chrono::steady_clock::now();
    unscaledDelta = std::clamp(unscaledDelta, 0.0f, kMaxFrameTime);
    // The autopilot feeds its finger here, so this frame's input already carries it.
    if (onBeforeFrame) onBeforeFrame();
    Input::BeginFrame(unscaledDelta);
    Time::BeginFrame(unscaledDelta);
    AudioSystem::Get().Advance(unscaledDelta);

    Scene& scene = *_scene;
    const float fixed = Time::FixedDeltaTime();
    // The remainder carries over between frames: at 1/60 s per step, a 0.025 s frame runs one step
    // and leaves about 0.0083 s for the next.
    _accumulator += Time::DeltaTime();
    int steps = 0;
    // The small tolerance lets a step run when rounding leaves the accumulator a hair under a full
    // step.
    while (_accumulator + 1e-9 >= fixed && steps < kMaxStepsPerFrame) {
        // The flag stays set through the physics step too, so contact callbacks raised there also
        // count as being inside a fixed step.
        Time::SetInFixedStep(true);
        scene.RunFixedUpdate();
        PhysicsSystem::Step(fixed);
        Time::SetInFixedStep(false);
        _accumulator -= fixed;
        ++steps;
    }
    // Drops the backlog, or a slow frame would make the next ones run extra steps and fall further
    // behind. A 0.2 s frame at 1/60 s runs 8 of its 12 steps and forgets the rest.
    if (steps == kMaxStepsPerFrame) _accumulator = 0;

    scene.RunStarts();
    scene.RunUpdate();
    scene.RunRoutines();
    scene.RunLateUpdate();
    const float dt = Time::DeltaTime();
    // This walks the live list itself, so Simulate must not create or delete a particle system.
    for (auto* p : ComponentList<ParticleSystem>::All()) p->Simulate(dt);
    scene.ProcessDestroys();
    _lastFrameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
}

void Engine::StepFrames(int n) {
    for (int i = 0; i < n; ++i) Step(_config.fixedDeltaTime);
}

void Engine::RenderFrame() {
    if (!_renderer) return;
    UpdateScreenArea();
    // Clears the whole output, side bars included; the camera's background then covers only the
    // play area.
    _renderer->Clear({0.02f, 0.02f, 0.03f, 1});
    if (Camera* cam = Camera::Main()) {
        const ScreenRect a = Screen::Area();
        _renderer->FillRect(float(a.x), float(a.y), float(a.width), float(a.height), cam->backgroundColor);
    }
    WorldRenderer::Draw(*_renderer);
    // Overlays must not call AddOverlay while being drawn, since growing the vector would
    // invalidate this loop.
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
    // Draws the current state again without stepping or presenting, so overlays run an additional
    // time.
    RenderFrame();
    return _renderer->SavePng(path);
}

void Engine::AddOverlay(std::function<void(Renderer&)> draw) { _overlays.push_back(std::move(draw)); }

bool Engine::PumpEvents() {
    if (!_window) return !_quit;
    SDL_Event ev;
    int winW = 1, winH = 1;
    SDL_GetWindowSize(static_cast<SDL_Window*>(_window->sdlWindow()), &winW, &winH);
    const ScreenRect area = Screen::Area();
    // Events arrive in window units, while the output may have more pixels on high-DPI displays: a
    // 960-wide window with a 1920-wide output gives 2.
    const float sx = float(Screen::OutputWidth()) / float(std::max(1, winW));
    const float sy = float(Screen::OutputHeight()) / float(std::max(1, winH));
    auto toScreen = [&](float wx, float wy) {
        // Window pixels (top-left origin) to play-area pixels (bottom-left origin).
        return Vec2{wx * sx - float(area.x), float(area.y + area.height) - wy * sy};
    };
    while (SDL_PollEvent(&ev)) {
        if (_eventHook && _eventHook(&ev)) continue;
        switch (ev.type) {
        case SDL_QUIT: _quit = true; break;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST && onFocusChanged) onFocusChanged(false);
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && onFocusChanged) onFocusChanged(true);
            if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateScreenArea();
            break;
        case SDL_MOUSEBUTTONDOWN:
            // SDL also reports touches as mouse events under this id; skipping them keeps one
            // touch from counting as two fingers.
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            _mouseDown = true;
            Input::SetFinger(0, true, toScreen(float(ev.button.x), float(ev.button.y)));
            break;
        case SDL_MOUSEMOTION:
            // Motion counts only while the left button is held, so hovering never looks like a
            // finger.
            if (ev.motion.which == SDL_TOUCH_MOUSEID || !_mouseDown) break;
            Input::SetFinger(0, true, toScreen(float(ev.motion.x), float(ev.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            _mouseDown = false;
            Input::SetFinger(0, false, toScreen(float(ev.button.x), float(ev.button.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Touch coordinates are normalised to the window.
            const int id = 1 + int(ev.tfinger.fingerId & 0xFFFF);
            Input::SetFinger(id, ev.type != SDL_FINGERUP,
                             toScreen(ev.tfinger.x * float(winW), ev.tfinger.y * float(winH)));
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            Key k;
            if (MapKey(ev.key.keysym.scancode, k)) Input::SetKey(k, ev.type == SDL_KEYDOWN);
            // Held keys send repeated key-down events; the repeat test makes one press toggle
            // fullscreen once.
            if (ev.type == SDL_KEYDOWN && ev.key.keysym.scancode == SDL_SCANCODE_F11 && !ev.key.repeat)
                _window->ToggleFullscreen();
            break;
        }
        default: break;
        }
    }
    return !_quit;
}

void Engine::RunWindow(long maxFrames, const std::function<void()>& afterFrame) {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    auto deadline = last;
    long frames = 0;
    while (PumpEvents()) {
        const auto now = clock::now();
        // Measured from frame start to frame start, so the pacing wait below is included in the
        // game's time.
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        Step(dt);
        RenderFrame();
        Present();
        _lastWorkSeconds = std::chrono::duration<double>(clock::now() - now).count();
        if (frames == 0) {
            const double ms = std::chrono::duration<double, std::milli>(clock::now() - _created).count();
            Log::Info("first frame presented " + std::to_string(int(ms + 0.5)) +
                      " ms after the engine started");
        }
        if (afterFrame) afterFrame();
        ++frames;
        if (maxFrames > 0 && frames >= maxFrames) break;
        // Vsync paces us where the driver has it; otherwise keep to the requested rate on a fixed
        // schedule, so one slow frame does not shift every later one.
        const int fps = Time::TargetFrameRate();
        // Without a target rate the deadline stands still; the check for falling behind restarts
        // the schedule once a rate is set again.
        if (fps <= 0) continue;
        const auto period =
            std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / fps));
        // Advances from the previous deadline, not from now: at 50 fps a 25 ms frame overruns by 5
        // ms and the next deadline is still at 40 ms.
        deadline += period;
        const auto after = clock::now();
        if (after > deadline + period) deadline = after; // fell far behind: start a new schedule
        // Sleeping may overshoot, so it ends 1 ms early and the yielding loop covers the rest.
        if (deadline - after > std::chrono::milliseconds(2))
            std::this_thread::sleep_until(deadline - std::chrono::milliseconds(1));
        while (clock::now() < deadline) std::this_thread::yield();
    }
}

} // namespace eng
