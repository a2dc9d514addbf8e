#pragma once
// The frame loop, above every subsystem it drives, and the two back ends (headless and a window).
// One engine at a time; it owns the scene. The host owns the loop: it calls Frame() until that
// returns false (the desktop from its own loop, a browser or phone from its frame callback).
//
// Every frame: input, fixed physics steps (FixedUpdate, the Box2D step, its contacts), Start of new
// behaviours, Update, routines, LateUpdate, end-of-frame destroys, then drawing (world through the
// main camera, then the screen-space overlays such as pages and the log console).
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/EventPump.h"

namespace eng {

class Renderer;
class Scene;
class StepPoses;
class SlowFrames;
class Window;
class WorldRenderer;
struct FrameBreakdown;
class SettingsStore;
class PlatformServices;

struct EngineConfig {
    bool headless = true; // no window, no audio device, fixed frame time
    int width = 540;      // window or offscreen size, pixels
    int height = 960;
    // The play area is always 9:16 and wholly in view: bars at the sides of a wider output and
    // above and below a narrower one. Off, a narrower output gets a taller play area instead.
    bool keepPlayAreaAspect = false;
    std::string title = "Quillaby";
    float fixedDeltaTime = 1.0f / 60.0f;
    std::string dataDir;   // settings store folder; empty keeps settings in memory
    bool openAudio = true; // headless never opens the device
    bool render = true;    // headless: make an offscreen renderer (for screenshots)
    std::string logFile;   // every log line also goes here when set
    // Window runs: the phone services' stand-ins may open pages that wait for the player (sign-in).
    // Off for the autopilot, which must not be stopped by one.
    bool serviceScreens = true;
    // Window runs: where the first frame's large pictures are kept between starts; empty keeps none.
    std::string pictureCacheDir;
    // Window runs: frames drawn per second; 0 follows the display's refresh rate (60 when unknown).
    int fps = 0;
    // The online leaderboard's server ("http://HOST:PORT"); empty: the desktop's local profiles.
    std::string gameServicesUrl;
};

class Engine {
  public:
    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();

    // Opens the window or offscreen target, audio and the settings store. False with a reason.
    bool Init(std::string& error);

    Scene& GetScene() { return *_scene; }
    SettingsStore& Store() { return *_store; }
    // The store the game's saved values go to (SettingsStore::Current): Store() after Init, unless
    // another copy of the game's is put in its place.
    SettingsStore* CurrentStore() const { return _currentStore; }
    void SetCurrentStore(SettingsStore* store) { _currentStore = store; }
    // The phone services' desktop stand-ins (after Init).
    PlatformServices* Services() { return _services.get(); }
    Renderer* GetRenderer() { return _renderer.get(); }
    Window* GetWindow() { return _window.get(); }
    const EngineConfig& Config() const { return _config; }

    // One frame of the loop with the given unscaled frame time (seconds).
    void Step(float unscaledDelta);
    // Window frames draw moving things between the last two steps (StepPoses); others where they are.
    void RenderFrame();
    void Present();
    bool SaveScreenshot(const std::string& path);

    // One frame as the host sees it. Headless: one step of the fixed frame time, nothing drawn.
    // Window: events, as many steps of the fixed frame time as the wall time since the last frame
    // holds (none on some frames of a display faster than the step), drawing and present.
    // False, doing nothing, once the player closed the window.
    bool Frame();
    // Window: polls events into the input layer. False once the player closed the window.
    bool PumpEvents();

    // Screen-space layers drawn after the world (pages, then the console), in the order added.
    void AddOverlay(std::function<void(Renderer&)> draw);
    // Sees raw SDL events first (the console); returning true swallows the event.
    void SetEventHook(std::function<bool(const void* sdlEvent)> hook) { _eventHook = std::move(hook); }
    // Called when the window gains (true) or loses (false) focus.
    std::function<void(bool)> onFocusChanged;
    // Called every frame before input is read and before the physics steps (the autopilot steers here).
    std::function<void()> onBeforeFrame;
    // Called at the end of every Step (a recording reads the step's input here).
    std::function<void()> onAfterStep;

    void UpdateScreenArea();
    // Headless: the output becomes w x h pixels (a replay follows the recorded window's or page's
    // size). An offscreen picture keeps its first size; the play area is the new one's.
    void ResizeHeadless(int w, int h);
    // Window: the wall time of the last frame's work (input, steps, drawing, present).
    double LastWorkSeconds() const { return _lastWorkSeconds; }
    // Window: the frames per second the host should pace the loop to (EngineConfig::fps, else the
    // refresh rate of the window's display, followed as the window moves).
    int DisplayRate() const { return _displayRate; }
    // Scaled time not yet stepped by physics: a run's recording restores it with the clock.
    double StepRemainder() const { return _accumulator; }
    void SetStepRemainder(double seconds) { _accumulator = seconds; }

  private:
    static Engine* _current; // the last made, until it goes
    EngineConfig _config;
    std::unique_ptr<Window> _window;
    std::unique_ptr<Renderer> _renderer;
    std::unique_ptr<SettingsStore> _store;
    SettingsStore* _currentStore = nullptr;
    std::unique_ptr<PlatformServices> _services;
    std::unique_ptr<Scene> _scene;
    std::vector<std::function<void(Renderer&)>> _overlays;
    std::function<bool(const void*)> _eventHook;
    void FollowDisplay();
    // Keeps the frame's breakdown among the slowest (logged when the engine goes); `at`: the
    // frame's start, its steps done, its drawing done, its present done.
    void NoteCosts(FrameBreakdown& costs, const std::array<std::chrono::steady_clock::time_point, 4>& at);

    double _accumulator = 0;
    double _behind = 0; // window: wall time not yet stepped, under one fixed step after a frame
    int _displayRate = 60;
    std::unique_ptr<StepPoses> _poses;
    std::unique_ptr<WorldRenderer> _world;
    double _lastWorkSeconds = 0;
    bool _quit = false;
    bool _resizeSaid = false;
    bool _sdlVideo = false;
    EventPump _pump;
    long _presented = 0;
    std::chrono::steady_clock::time_point _created;
    std::chrono::steady_clock::time_point _lastFrameStart;
    std::chrono::steady_clock::time_point _firstPresent;
    std::unique_ptr<SlowFrames> _slowFrames; // window sessions
};

} // namespace eng
