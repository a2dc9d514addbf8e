#pragma once
// The window back end: an accelerated SDL renderer with vsync, or SDL's software renderer into
// the window's own surface when there is none (or SDL_RENDER_DRIVER asks for it). A software
// window presents only the rectangles that changed; an accelerated one always the whole frame.
#include "platform/render/RenderTarget.h"

#include <memory>

struct SDL_Window;

namespace eng {

class WindowTarget final : public RenderTarget {
  public:
    // The window must outlive the target. Null, with one error line, when SDL can make no
    // renderer for it.
    static std::unique_ptr<WindowTarget> Create(SDL_Window* window);

    bool Offscreen() const override { return false; }
    SDL_Surface* Surface() const override;
    void Present(const std::vector<PixelRect>* changed) override;

  private:
    explicit WindowTarget(SDL_Window* window) : _window(window) {}
    SDL_Window* _window; // not owned
};

} // namespace eng
