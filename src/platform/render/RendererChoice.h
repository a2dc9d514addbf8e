#pragma once
// Which SDL renderer a window gets. An accelerated renderer whose OpenGL is drawn by the CPU (Mesa's
// llvmpipe, softpipe or swrast: a desktop without a GPU driver, a VM, Xvfb) costs several times the
// work, memory and start-up of SDL's software renderer, so there the software renderer is taken;
// a real GPU keeps the accelerated one. SDL_RENDER_DRIVER, when set, chooses instead. The log
// names the choice and why.
#include <string>

struct SDL_Renderer;
struct SDL_Window;

namespace eng {

class RendererChoice {
  public:
    // The renderer for `window`, or nullptr (SDL's error left set) when none can be made.
    static SDL_Renderer* CreateFor(SDL_Window* window);
    // True for the GL_RENDERER text of an OpenGL that rasterises on the CPU.
    static bool IsCpuRasteriser(const std::string& glRenderer);
};

} // namespace eng
