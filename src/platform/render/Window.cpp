/*
 * Opens a resizable SDL window and switches it in and out of full screen by one of two routes.
 * With a window manager SDL's desktop full screen is used; without one the border is removed and
 * the window sized to the display, which _byHand records. Both routes save the windowed size on
 * entering, because leaving restores it. Each window holds one start of SDL's video subsystem,
 * released by the destructor.
 */
#include "platform/render/Window.h"

#include "platform/engine/Log.h"
#include "platform/render/WindowManager.h"

#include <SDL.h>

#include <algorithm>

namespace eng {
namespace {
SDL_Window* Sdl(void* window) { return static_cast<SDL_Window*>(window); }
} // namespace

std::unique_ptr<Window> Window::Create(const std::string& title, int w, int h) {
    if (w <= 0 || h <= 0) {
        Log::Error("Window: size " + std::to_string(w) + "x" + std::to_string(h) + " is not positive");
        return nullptr;
    }
    // SDL counts subsystem starts, so the input and audio layers may start and stop their own.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("Window: cannot start SDL video (") + SDL_GetError() + ")");
        return nullptr;
    }
    SDL_Rect usable{};
    // Measured against display 0; when the query fails, the requested size stands.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        const int askedW = w, askedH = h;
        FitWithin(w, h, usable.w, usable.h);
        if (w != askedW || h != askedH)
            Log::Info("Window: " + std::to_string(askedW) + "x" + std::to_string(askedH) +
                      " does not fit the " + std::to_string(usable.w) + "x" + std::to_string(usable.h) +
                      " display; opened at " + std::to_string(w) + "x" + std::to_string(h));
    }
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        Log::Error(std::string("Window: cannot create a ") + std::to_string(w) + "x" + std::to_string(h) +
                   " window (" + SDL_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return std::unique_ptr<Window>(new Window(window));
}

void Window::FitWithin(int& w, int& h, int maxW, int maxH) {
    if (maxW <= 0 || maxH <= 0 || (w <= maxW && h <= maxH)) return;
    // The smaller ratio fits both sides: 1600x1000 into 1200x500 gives min(0.75, 0.5), so 800x500.
    // The floor of 1 below keeps a very thin window from truncating to 0.
    const double scale = std::min(double(maxW) / w, double(maxH) / h);
    w = std::max(1, int(w * scale));
    h = std::max(1, int(h * scale));
}

Window::~Window() {
    SDL_DestroyWindow(Sdl(_sdlWindow));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::Fullscreen() const {
    // SDL knows nothing of full screen made by hand, hence _byHand. The desktop flag contains the
    // plain full-screen bit, so the whole mask is compared.
    return _byHand || (SDL_GetWindowFlags(Sdl(_sdlWindow)) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                          SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void Window::ToggleFullscreen() {
    SDL_Window* window = Sdl(_sdlWindow);
    const bool leaving = Fullscreen();
    // The route taken in is the route taken out: a window enlarged by hand is restored by hand,
    // whatever Missing would say by then.
    if (_byHand || (!leaving && WindowManager::Missing(_sdlWindow))) {
        ToggleByHand();
        return;
    }
    if (!leaving) SDL_GetWindowSize(window, &_windowedW, &_windowedH);
    if (SDL_SetWindowFullscreen(window, leaving ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        Log::Warning(std::string("Window: cannot change full screen (") + SDL_GetError() + ")");
        return;
    }
    // The saved size is still 0 when full screen was not entered through this method.
    if (leaving && _windowedW > 0 && _windowedH > 0) SDL_SetWindowSize(window, _windowedW, _windowedH);
}

void Window::ToggleByHand() {
    SDL_Window* window = Sdl(_sdlWindow);
    if (_byHand) {
        _byHand = false;
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, _windowedW, _windowedH);
        SDL_SetWindowPosition(window, _windowedX, _windowedY);
        return;
    }
    SDL_Rect display{};
    const int index = SDL_GetWindowDisplayIndex(window);
    // A negative index means the display is unknown, and display 0 is used. Failing here leaves
    // the window and _byHand unchanged.
    if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) != 0) {
        Log::Warning(std::string("Window: cannot change full screen (") + SDL_GetError() + ")");
        return;
    }
    // Saved before the border, place and size change, or leaving would restore the full-screen
    // geometry.
    SDL_GetWindowSize(window, &_windowedW, &_windowedH);
    SDL_GetWindowPosition(window, &_windowedX, &_windowedY);
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, display.x, display.y);
    SDL_SetWindowSize(window, display.w, display.h);
    _byHand = true;
    Log::Info("Window: no window manager; full screen by sizing the window to the " +
              std::to_string(display.w) + "x" + std::to_string(display.h) + " display");
}

int Window::PixelWidth() const {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(Sdl(_sdlWindow), &w, &h);
    return w;
}

int Window::PixelHeight() const {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(Sdl(_sdlWindow), &w, &h);
    return h;
}

} // namespace eng
