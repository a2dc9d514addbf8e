/*
 * Holds the one process-wide game clock behind the static calls of Time. BeginFrame advances it
 * once per call from the unscaled frame length, and the getters read the result until the next
 * call. Scaled and unscaled time run side by side, so a scale of 0 freezes Now while UnscaledTime
 * goes on. There is no locking.
 */
#include "platform/engine/Time.h"

namespace eng {
namespace {
struct TimeState {
    double time = 0, unscaledTime = 0;
    float deltaTime = 0, unscaledDeltaTime = 0;
    float fixedDeltaTime = 1.0f / 60.0f;
    float timeScale = 1;
    long frameCount = 0;
    int targetFrameRate = 60;
    bool inFixed = false;
};
TimeState& S() {
    static TimeState s;
    return s;
}
} // namespace

double Time::Now() { return S().time; }
// The fixed step is returned unscaled: at scale 0.5 it is still 1/60 s by default.
float Time::DeltaTime() { return S().inFixed ? S().fixedDeltaTime : S().deltaTime; }
float Time::FixedDeltaTime() { return S().fixedDeltaTime; }
double Time::UnscaledTime() { return S().unscaledTime; }
float Time::UnscaledDeltaTime() { return S().unscaledDeltaTime; }
float Time::TimeScale() { return S().timeScale; }
void Time::SetTimeScale(float scale) { S().timeScale = scale < 0 ? 0 : scale; }
long Time::FrameCount() { return S().frameCount; }
int Time::TargetFrameRate() { return S().targetFrameRate; }
void Time::SetTargetFrameRate(int fps) { S().targetFrameRate = fps; }
void Time::SetFixedDeltaTime(float dt) {
    if (dt > 0) S().fixedDeltaTime = dt;
}
void Time::BeginFrame(float unscaledDelta) {
    auto& s = S();
    s.unscaledDeltaTime = unscaledDelta;
    s.unscaledTime += unscaledDelta;
    s.deltaTime = unscaledDelta * s.timeScale;
    s.time += s.deltaTime;
    ++s.frameCount;
}
void Time::SetInFixedStep(bool inFixed) { S().inFixed = inFixed; }
void Time::Reset() { S() = TimeState{}; }
// Frame deltas, step length and target rate are not part of the Clock, so Restore leaves them as
// they are.
Clock Time::Save() { return {S().time, S().unscaledTime, S().timeScale, S().frameCount}; }
void Time::Restore(const Clock& clock) {
    auto& s = S();
    s.time = clock.time;
    s.unscaledTime = clock.unscaledTime;
    s.timeScale = clock.timeScale;
    s.frameCount = clock.frameCount;
}

} // namespace eng
