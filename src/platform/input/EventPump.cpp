/*
 * Drains SDL's event queue and sorts it: mouse, touch and mapped keys go to Input, window changes
 * to the owner's hooks, typed text to TextEntry. Pointer positions pass through one conversion
 * whose window size and area are read before the loop, so all events of a call share them. While a
 * text entry is active, key events go no further than it, and Input does not see them.
 */
#include "platform/input/EventPump.h"

#include "platform/input/TextEntry.h"

#include <SDL.h>

#include <algorithm>

#include "platform/input/Input.h"
#include "platform/render/Screen.h"
#include "platform/render/Window.h"

namespace eng {
namespace {

// Writes key only when it returns true; on false the caller's variable stays as it was, so test
// the result before using it.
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

bool EventPump::Pump(Window& window, const Hooks& hooks) {
    bool open = true;
    SDL_Event ev;
    // These start at 1 and are clamped again below, so a window reported as 0 wide or high cannot
    // cause a division by zero.
    int winW = 1, winH = 1;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window.SdlWindow()), &winW, &winH);
    const ScreenRect area = Screen::Area();
    const float sx = float(Screen::OutputWidth()) / float(std::max(1, winW));
    const float sy = float(Screen::OutputHeight()) / float(std::max(1, winH));
    // For example, with an 800x600 window, a 1600x1200 output and an area at x 100, y 0, 1200
    // high, both scales are 2 and window point (400, 150) becomes (700, 900).
    auto toScreen = [&](float wx, float wy) {
        // Window pixels (top-left origin) to play-area pixels (bottom-left origin).
        return Vec2{wx * sx - float(area.x), float(area.y + area.height) - wy * sy};
    };
    while (SDL_PollEvent(&ev)) {
        // A swallowed event skips everything below, even a request to quit.
        if (hooks.seeFirst && hooks.seeFirst(&ev)) continue;
        switch (ev.type) {
        // The loop runs on after this, so the rest of the queue is still handled before false is
        // returned.
        case SDL_QUIT: open = false; break;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST && hooks.focusChanged)
                hooks.focusChanged(false);
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && hooks.focusChanged)
                hooks.focusChanged(true);
            if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && hooks.resized) hooks.resized();
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED && hooks.exposed) hooks.exposed();
            break;
        case SDL_MOUSEBUTTONDOWN:
            // SDL also sends touches as mouse events under this id; without the test one touch
            // would count as two fingers.
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            _mouseDown = true;
            Input::SetFinger(0, true, toScreen(float(ev.button.x), float(ev.button.y)));
            break;
        case SDL_MOUSEMOTION:
            // Movement with no button held must stop here, since SetFinger with down true would
            // begin a new contact.
            if (ev.motion.which == SDL_TOUCH_MOUSEID || !_mouseDown) break;
            Input::SetFinger(0, true, toScreen(float(ev.motion.x), float(ev.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            _mouseDown = false;
            Input::SetFinger(0, false, toScreen(float(ev.button.x), float(ev.button.y)));
            break;
        // Ids fall in 1 to 65536, clear of the mouse's 0 and the keyboard's negative id.
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Touch coordinates are normalised to the window.
            const int id = 1 + int(ev.tfinger.fingerId & 0xFFFF);
            Input::SetFinger(id, ev.type != SDL_FINGERUP,
                             toScreen(ev.tfinger.x * float(winW), ev.tfinger.y * float(winH)));
            break;
        }
        case SDL_TEXTINPUT: TextEntry::Type(ev.text.text); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (TextEntry::Active()) {
                // A page takes the keyboard: its keys are not the game's.
                if (ev.type == SDL_KEYDOWN && ev.key.keysym.scancode == SDL_SCANCODE_BACKSPACE)
                    TextEntry::Backspace();
                if (ev.type == SDL_KEYDOWN && (ev.key.keysym.scancode == SDL_SCANCODE_RETURN ||
                                               ev.key.keysym.scancode == SDL_SCANCODE_KP_ENTER))
                    TextEntry::Submit();
                break;
            }
            Key k;
            // Key repeats may pass, because SetKey counts a press only when the key was up.
            if (MapKey(ev.key.keysym.scancode, k)) Input::SetKey(k, ev.type == SDL_KEYDOWN);
            // Without the repeat test, holding F11 would keep switching the window back and forth.
            if (ev.type == SDL_KEYDOWN && ev.key.keysym.scancode == SDL_SCANCODE_F11 && !ev.key.repeat)
                window.ToggleFullscreen();
            break;
        }
        default: break;
        }
    }
    return open;
}

} // namespace eng
