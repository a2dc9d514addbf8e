#pragma once
// The frame loop and the back ends. One engine at a time; it owns the scene.
//
// Every frame: input, fixed physics steps (FixedUpdate, the Box2D step, its contacts), Start of new
// behaviours, Update, routines, LateUpdate, end-of-frame destroys, then drawing (world through the
// main camera, then the screen-space overlays such as pages and the log console).
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Scene.h"

namespace eng {

class Renderer;
class Window;
class SettingsStore;

struct EngineConfig {
    bool headless = true; // no window, no audio device, fixed frame time
    int width = 540;      // window or offscreen size, pixels
    int height = 960;
    std::string title = "Quillaby";
    float fixedDeltaTime = 1.0f / 60.0f;
    std::string dataDir;   // settings store folder; empty keeps settings in memory
    bool openAudio = true; // headless never opens the device
    bool render = true;    // headless: make an offscreen renderer (for screenshots)
    std::string logFile;   // every log line also goes here when set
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
    Renderer* GetRenderer() { return _renderer.get(); }
    Window* GetWindow() { return _window.get(); }
    const EngineConfig& Config() const { return _config; }

    // One frame of the loop with the given unscaled frame time (seconds).
    void Step(float unscaledDelta);
    // Headless: n frames of the fixed frame time; draws only when asked.
    void StepFrames(int n);
    void RenderFrame();
    void Present();
    bool SaveScreenshot(const std::string& path);

    // Window: polls SDL events into the input layer. False once the player closed the window.
    bool PumpEvents();
    // Window: runs frames until the window closes or maxFrames (0: no limit) have run; afterFrame
    // runs after each presented frame.
    void RunWindow(long maxFrames, const std::function<void()>& afterFrame = {});
    void RequestQuit() { _quit = true; }
    bool QuitRequested() const { return _quit; }

    // Screen-space layers drawn after the world (pages, then the console), in the order added.
    void AddOverlay(std::function<void(Renderer&)> draw);
    // Sees raw SDL events first (the console); returning true swallows the event.
    void SetEventHook(std::function<bool(const void* sdlEvent)> hook) { _eventHook = std::move(hook); }
    // Called when the window gains (true) or loses (false) focus.
    std::function<void(bool)> onFocusChanged;
    // Called every frame before input is read and before the physics steps (the autopilot steers here).
    std::function<void()> onBeforeFrame;

    void UpdateScreenArea();
    double LastFrameSeconds() const { return _lastFrameSeconds; }
    // Window: the wall time of the last frame's work (input, steps, drawing, present).
    double LastWorkSeconds() const { return _lastWorkSeconds; }

  private:
    EngineConfig _config;
    std::unique_ptr<Window> _window;
    std::unique_ptr<Renderer> _renderer;
    std::unique_ptr<SettingsStore> _store;
    std::unique_ptr<Scene> _scene;
    std::vector<std::function<void(Renderer&)>> _overlays;
    std::function<bool(const void*)> _eventHook;
    double _accumulator = 0;
    double _lastFrameSeconds = 0;
    double _lastWorkSeconds = 0;
    bool _quit = false;
    bool _mouseDown = false;
    bool _sdlVideo = false;
    std::chrono::steady_clock::time_point _created;
};

} // namespace eng
