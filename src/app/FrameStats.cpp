#include "app/FrameStats.h"

#include <algorithm>
#include <cstdio>

namespace {

long CountOver16_7(const std::vector<double>& v) {
    return long(std::count_if(v.begin(), v.end(), [](double ms) { return ms > 16.7; }));
}

// Of a sorted list.
double P99(const std::vector<double>& v) {
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, v.size() * 99 / 100)];
}
double Median(const std::vector<double>& v) { return v.empty() ? 0.0 : v[v.size() / 2]; }

} // namespace

void FrameStats::AddPresented(std::chrono::steady_clock::time_point now, double workSeconds) {
    if (!_workMs.empty()) _frameMs.push_back(std::chrono::duration<double, std::milli>(now - _last).count());
    _workMs.push_back(workSeconds * 1000.0);
    _last = now;
}

std::string FrameStats::JsonFields() const {
    // Interval i ends at frame i + 1, whose work is workMs[i + 1].
    double sum = 0;
    std::vector<double> settled, work;
    for (size_t i = 0; i < _frameMs.size(); ++i) {
        sum += _frameMs[i];
        if (sum > 1000.0) {
            settled.push_back(_frameMs[i]);
            if (i + 1 < _workMs.size()) work.push_back(_workMs[i + 1]);
        }
    }
    if (settled.empty()) return "";
    const long overInterval = CountOver16_7(settled), overWork = CountOver16_7(work);
    std::sort(settled.begin(), settled.end());
    std::sort(work.begin(), work.end());
    char buf[320];
    std::snprintf(buf, sizeof buf,
                  ",\"median_frame_ms\":%.2f,\"p99_frame_ms\":%.2f,\"frames_over_16_7ms\":%ld,"
                  "\"median_work_ms\":%.2f,\"p99_work_ms\":%.2f,\"work_over_16_7ms\":%ld",
                  Median(settled), P99(settled), overInterval, Median(work), P99(work), overWork);
    return buf;
}
