#include "platform/render/RendererChoice.h"

#include "platform/engine/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace eng {
namespace {

#ifndef __EMSCRIPTEN__
constexpr unsigned kGlRenderer = 0x1F01; // GL_RENDERER, without pulling in the GL headers

// GL_RENDERER of the OpenGL that a window on this display would get, read from a context on a
// hidden 1x1 window so that the probe costs little; "" when there is no OpenGL to ask.
std::string ProbeGlRenderer() {
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) return "";
    std::string text;
    if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
        using GetString = const unsigned char* (*)(unsigned);
        auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        if (const unsigned char* name = get ? get(kGlRenderer) : nullptr)
            text = reinterpret_cast<const char*>(name);
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    return text;
}

// Whether the machine shows any GPU to programs: a DRM node (Mesa's and most drivers') or NVIDIA's
// own device. Without one, an OpenGL context can only be a CPU rasteriser, and making one to ask
// would load tens of megabytes of it for nothing.
bool HasGpuDevice() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("card") || name.starts_with("renderD")) return true;
    }
    return std::filesystem::exists("/dev/nvidia0", error) || std::filesystem::exists("/dev/nvidiactl", error);
}

#endif

SDL_Renderer* Software(SDL_Window* window) { return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE); }

SDL_Renderer* Accelerated(SDL_Window* window) {
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer) return renderer;
    Log::Info(std::string("Renderer: no accelerated renderer (") + SDL_GetError() + "), using software");
    return Software(window);
}

} // namespace

bool RendererChoice::IsCpuRasteriser(const std::string& glRenderer) {
    std::string lower(glRenderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (lower.find(cpu) != std::string::npos) return true;
    return false;
}

SDL_Renderer* RendererChoice::CreateFor(SDL_Window* window) {
    const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (forced && *forced) {
        Log::Info(std::string("Renderer: SDL_RENDER_DRIVER=") + forced + " chooses the renderer");
        return Accelerated(window);
    }
#ifndef __EMSCRIPTEN__
    // The browser's WebGL is the page's only fast path, whatever draws it.
    if (!HasGpuDevice()) {
        Log::Info("Renderer: no GPU device (/dev/dri, /dev/nvidia*), so OpenGL would be drawn by the CPU; "
                  "using the software renderer");
        if (SDL_Renderer* software = Software(window)) return software;
    }
    const std::string gl = ProbeGlRenderer();
    if (IsCpuRasteriser(gl)) {
        Log::Info("Renderer: OpenGL is drawn by the CPU (" + gl +
                  "); using the software renderer, which costs a fraction of the work");
        if (SDL_Renderer* software = Software(window)) return software;
        Log::Info(std::string("Renderer: no software renderer (") + SDL_GetError() + "), trying OpenGL");
    } else if (!gl.empty()) {
        Log::Info("Renderer: OpenGL runs on " + gl + "; using the accelerated renderer");
    }
#endif
    return Accelerated(window);
}

} // namespace eng
