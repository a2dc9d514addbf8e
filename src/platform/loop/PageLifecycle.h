#pragma once
// The browser page's life: when its tab is hidden the game is told as if the window lost focus (a
// run being played pauses) and the sound stops; when it is shown again the sound goes on. The data
// folder is flushed on hide by the page itself. Nothing happens on the desktop.
namespace eng {

class Engine;

class PageLifecycle {
  public:
    // Follows the page for this engine until Stop.
    static void Watch(Engine& engine);
    static void Stop();
};

} // namespace eng
