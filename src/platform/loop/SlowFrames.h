#pragma once
// The slowest frames of a window session with where their time went (the steps, the drawing calls,
// the pictures and texts made on the frame, composing the changed rectangles and sending them),
// logged when the session ends: what to look at when the closing summary shows a long tail.
#include "platform/render/Renderer.h"

#include <cstddef>
#include <string>
#include <vector>

namespace eng {

struct FrameBreakdown {
    long frame = 0;
    int steps = 0;
    double workMs = 0, stepMs = 0, drawMs = 0, presentMs = 0;
    Renderer::FrameCosts costs;
};

class SlowFrames {
  public:
    explicit SlowFrames(std::size_t keep = 8) : _keep(keep) {}
    // Keeps the frame when it is among the `keep` slowest so far.
    void Add(const FrameBreakdown& frame);
    // Slowest first, one line each.
    std::vector<std::string> Lines() const;
    const std::vector<FrameBreakdown>& Frames() const { return _frames; }

  private:
    std::size_t _keep;
    std::vector<FrameBreakdown> _frames; // slowest first
};

} // namespace eng
