#pragma once
// The offscreen back end: SDL's software renderer onto a surface of its own, no display needed
// (headless runs, screenshot tests). The pixels stay from one frame to the next; presenting
// shows nothing.
#include "platform/render/RenderTarget.h"

#include <memory>

namespace eng {

class OffscreenTarget final : public RenderTarget {
  public:
    // Null, with one error line, when the size is outside 1..kMaxTextureSide or SDL cannot make
    // the surface or the renderer.
    static std::unique_ptr<OffscreenTarget> Create(int w, int h);
    ~OffscreenTarget() override;

    bool Offscreen() const override { return true; }
    SDL_Surface* Surface() const override { return _surface; }
    void Present(const std::vector<PixelRect>* changed) override;

  private:
    OffscreenTarget() = default;
    SDL_Surface* _surface = nullptr; // owned
};

} // namespace eng
