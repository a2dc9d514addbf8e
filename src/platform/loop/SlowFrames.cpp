/*
 * Keeps a bounded list of frames sorted by work time, longest first, and formats it as text on
 * request.
 */
#include "platform/loop/SlowFrames.h"

#include <algorithm>
#include <cstdio>

namespace eng {

void SlowFrames::Add(const FrameBreakdown& frame) {
    if (_keep == 0) return;
    // When the list is full its last entry is the quickest one kept, so a frame that only ties
    // with it is turned away.
    if (_frames.size() == _keep && frame.workMs <= _frames.back().workMs) return;
    // The comparison is reversed for the descending order, and equal times go after those already
    // there: with 9, 7, 4 kept, a new 7 lands before the 4, which then drops out.
    const auto at = std::upper_bound(_frames.begin(), _frames.end(), frame.workMs,
                                     [](double ms, const FrameBreakdown& f) { return ms > f.workMs; });
    _frames.insert(at, frame);
    if (_frames.size() > _keep) _frames.pop_back();
}

std::vector<std::string> SlowFrames::Lines() const {
    std::vector<std::string> lines;
    for (const FrameBreakdown& f : _frames) {
        const Renderer::FrameCosts& c = f.costs;
        char buf[400];
        std::snprintf(buf, sizeof buf,
                      "slow frame %ld: work %.2f ms: %d steps %.2f, draw %.2f (pictures %zu in %.2f, made "
                      "ahead %.2f, texts %zu rendered, %.2f in all), present %.2f (compose %.2f, send %.2f, "
                      "%zu pixels)",
                      f.frame, f.workMs, f.steps, f.stepMs, f.drawMs, c.svgs, c.svgMs, c.adoptMs, c.texts,
                      c.textMs, f.presentMs, c.composeMs, c.sendMs, c.drawnArea);
        lines.emplace_back(buf);
    }
    return lines;
}

} // namespace eng
