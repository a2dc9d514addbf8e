/*
 * Collects the time between presented frames and the work of each one, then condenses them into
 * counts, medians and 99th percentiles. AddPresented gathers the raw lists in order; the queries
 * filter them through Settled afresh, so they can be called at any time.
 */
#include "app/FrameStats.h"

#include <algorithm>
#include <cstdio>

namespace {

long CountOver(const std::vector<double>& v, double limitMs) {
    return long(std::count_if(v.begin(), v.end(), [limitMs](double ms) { return ms > limitMs; }));
}

// Of a sorted list.
double P99(const std::vector<double>& v) {
    // For 200 values the index is 198, the second largest. The min keeps it inside the list.
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, v.size() * 99 / 100)];
}
// Needs a sorted list; of four values it takes the third, without averaging.
double Median(const std::vector<double>& v) { return v.empty() ? 0.0 : v[v.size() / 2]; }

} // namespace

void FrameStats::AddPresented(std::chrono::steady_clock::time_point now, double workSeconds) {
    // The first frame has no predecessor, so n frames give n - 1 intervals.
    if (!_workMs.empty()) _frameMs.push_back(std::chrono::duration<double, std::milli>(now - _last).count());
    _workMs.push_back(workSeconds * 1000.0);
    _last = now;
}

void FrameStats::Settled(std::vector<double>& frames, std::vector<double>& work) const {
    // Interval i ends at frame i + 1, whose work is workMs[i + 1].
    double sum = 0;
    for (size_t i = 0; i < _frameMs.size(); ++i) {
        sum += _frameMs[i];
        // At 16.7 ms a frame, the 60th interval brings the sum to 1002 and is the first counted.
        if (sum > 1000.0) {
            frames.push_back(_frameMs[i]);
            if (i + 1 < _workMs.size()) work.push_back(_workMs[i + 1]);
        }
    }
}

long FrameStats::MissedFrames() const {
    std::vector<double> frames, work;
    Settled(frames, work);
    return CountOver(frames, 1.5 * _periodMs);
}

long FrameStats::WorkOverPeriod() const {
    std::vector<double> frames, work;
    Settled(frames, work);
    return CountOver(work, _periodMs);
}

std::string FrameStats::JsonFields() const {
    std::vector<double> settled, work;
    Settled(settled, work);
    if (settled.empty()) return "";
    const long missed = CountOver(settled, 1.5 * _periodMs), overWork = CountOver(work, _periodMs);
    std::sort(settled.begin(), settled.end());
    std::sort(work.begin(), work.end());
    char buf[320];
    std::snprintf(buf, sizeof buf,
                  ",\"median_frame_ms\":%.2f,\"p99_frame_ms\":%.2f,\"missed_frames\":%ld,"
                  "\"median_work_ms\":%.2f,\"p99_work_ms\":%.2f,\"work_over_period\":%ld,\"period_ms\":%.2f",
                  Median(settled), P99(settled), missed, Median(work), P99(work), overWork, _periodMs);
    return buf;
}
