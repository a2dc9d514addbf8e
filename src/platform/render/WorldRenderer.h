#pragma once
// Draws the world through the main camera: sprites, texts and particles by sorting order.
namespace eng {

class Renderer;
class StepPoses;

class WorldRenderer {
  public:
    // With poses, moving things (and the camera) are drawn between the last two steps of the game.
    static void Draw(Renderer& renderer, const StepPoses* poses = nullptr);
    static int LastDrawCount();
    // Forgets the last frame (the engine calls it when it starts): the next frame is not a zoom.
    static void Reset();
    // Frames the view's scale must hold before it counts as at rest: until then sprites are scaled
    // from textures already made rather than made at the new size.
    static constexpr int kSettleFrames = 6;
};

} // namespace eng
