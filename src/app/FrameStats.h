#pragma once
// Frame times of a window session as the player sees them, for the closing summary line: the
// interval from one presented frame to the next, and the work of each frame (input, steps,
// drawing, present). Start-up settles in the first second, so the spread counts only after it.
//
// An on-time frame at 60 Hz is about 16.7 ms from the last one, a little more or less, so the
// intervals are judged against the frame period: a frame missed its slot (a missed vsync) when its
// interval exceeds one and a half periods. Work is judged against the period itself: over it, the
// frame could not have been on time.
#include <chrono>
#include <string>
#include <vector>

class FrameStats {
  public:
    // The frame period in ms (1000 / the requested rate); 16.7 ms when none is requested.
    FrameStats() = default;
    explicit FrameStats(double periodMs) : _periodMs(periodMs) {}
    // After each presented frame, with that frame's work in seconds.
    void AddPresented(std::chrono::steady_clock::time_point now, double workSeconds);
    // ",\"median_frame_ms\":…" fields to append to a JSON object; empty before a settled frame.
    std::string JsonFields() const;
    // Of the settled frames (after the first second).
    long MissedFrames() const;
    long WorkOverPeriod() const;

  private:
    void Settled(std::vector<double>& frames, std::vector<double>& work) const;
    double _periodMs = 1000.0 / 60.0;
    std::vector<double> _frameMs, _workMs;
    std::chrono::steady_clock::time_point _last;
};
