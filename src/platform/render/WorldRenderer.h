#pragma once
// Draws the world through the main camera: sprites, texts and particles by sorting order.
#include <cstdint>

namespace eng {

class Renderer;
class StepPoses;

// One per engine, which draws the world through it each frame; it remembers what it needs of the
// frames before (the view's scale, when it last asked for pictures ahead).
class WorldRenderer {
  public:
    // With poses, moving things (and the camera) are drawn between the last two steps of the game.
    void Draw(Renderer& renderer, const StepPoses* poses = nullptr);
    // Frames the view's scale must hold before it counts as at rest: until then sprites are scaled
    // from textures already made rather than made at the new size.
    static constexpr int kSettleFrames = 6;
    // Frames between two passes that ask for pictures ahead (sprites not drawn yet, SpritePreload).
    static constexpr int kPrefetchEveryFrames = 30;

  private:
    // The last frame's scale; below 0 before the first (which is drawn at rest).
    float _lastPpu = -1;
    // Frames the view's scale has held, up to kSettleFrames. On its way out the game-over pulse
    // stops a step short of its rest size for a frame or two, and settling there made every
    // sprite, and a screen-sized tile of 8 MB, at a size drawn for those frames only.
    int _framesAtScale = kSettleFrames;
    int _framesToPrefetch = kPrefetchEveryFrames;
    std::uint64_t _lastStep = 0;
};

} // namespace eng
