#pragma once
// Draws the world through the main camera: sprites, texts and particles by sorting order.
namespace eng {

class Renderer;

class WorldRenderer {
  public:
    static void Draw(Renderer& renderer);
    static int LastDrawCount();
    // Forgets the last frame (the engine calls it when it starts): the next frame is not a zoom.
    static void Reset();
    // Frames the view's scale must hold before it counts as at rest: until then sprites are scaled
    // from textures already made rather than made at the new size.
    static constexpr int kSettleFrames = 6;
};

} // namespace eng
