#pragma once
// Frame times of a window session as the player sees them, for the closing summary line: the
// interval from one presented frame to the next, and the work of each frame (input, steps,
// drawing, present). Start-up settles in the first second, so the spread counts only after it.
#include <chrono>
#include <string>
#include <vector>

class FrameStats {
  public:
    // After each presented frame, with that frame's work in seconds.
    void AddPresented(std::chrono::steady_clock::time_point now, double workSeconds);
    // ",\"median_frame_ms\":…" fields to append to a JSON object; empty before a settled frame.
    std::string JsonFields() const;

  private:
    std::vector<double> _frameMs, _workMs;
    std::chrono::steady_clock::time_point _last;
};
