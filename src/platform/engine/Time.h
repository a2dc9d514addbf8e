#pragma once
// Game time. Game rules read time only from here, never from the wall clock.
// The frame loop advances it; times are seconds.
namespace eng {

// The clock between two frames, as a recording of one run restores it at the run's start.
struct Clock {
    double time = 0, unscaledTime = 0;
    float timeScale = 1;
    long frameCount = 0;
};

class Time {
  public:
    static double Now();           // scaled game time since the engine started
    static float DeltaTime();      // scaled frame time (0 while paused); the fixed step inside FixedUpdate
    static float FixedDeltaTime(); // physics step length
    static double UnscaledTime();
    static float UnscaledDeltaTime();
    static float TimeScale();
    static void SetTimeScale(float scale); // 0 pauses game time, timed waits and physics
    static long FrameCount();
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);

    // Driven by the frame loop only.
    static void SetFixedDeltaTime(float dt);
    static void BeginFrame(float unscaledDelta);
    static void SetInFixedStep(bool inFixed);
    static void Reset();
    static Clock Save();
    static void Restore(const Clock& clock);
};

} // namespace eng
