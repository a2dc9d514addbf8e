#include "platform/render/Window.h"

#include "platform/engine/Log.h"

#include <SDL.h>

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

Window::~Window() {
    SDL_DestroyWindow(Sdl(_sdlWindow));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::fullscreen() const {
    return (SDL_GetWindowFlags(Sdl(_sdlWindow)) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
           SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void Window::ToggleFullscreen() {
    const Uint32 mode = fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_SetWindowFullscreen(Sdl(_sdlWindow), mode) != 0)
        Log::Warning(std::string("Window: cannot change full screen (") + SDL_GetError() + ")");
}

int Window::pixelWidth() const {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(Sdl(_sdlWindow), &w, &h);
    return w;
}

int Window::pixelHeight() const {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(Sdl(_sdlWindow), &w, &h);
    return h;
}

} // namespace eng
