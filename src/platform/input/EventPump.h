#pragma once
// The window back end's event source: drains SDL's queue into the input layer (mouse as finger 0,
// touch devices as fingers from 1, mapped keys) and reports window events to its owner.
// Positions are converted from window pixels to play-area pixels through Screen's current area.
#include <functional>

namespace eng {

class Window;

class EventPump {
  public:
    // What the pump could not handle itself; every member may be empty.
    struct Hooks {
        std::function<bool(const void* sdlEvent)> seeFirst; // true swallows the event (the console)
        std::function<void(bool focused)> focusChanged;
        std::function<void()> resized;
        std::function<void()> exposed; // the window's contents were lost on screen
    };

    // Polls every pending event. False once the player asked to close the window.
    bool Pump(Window& window, const Hooks& hooks);

  private:
    bool _mouseDown = false;
};

} // namespace eng
