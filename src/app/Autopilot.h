#pragma once
// A bot that plays as a person would: it starts a run the way the menu's Play control does and
// steers only through the engine's one-finger input, reading the field to pick a lane: balls it
// can reach, the cheapest block it can pay, away from the game killer. For demos, soak runs and
// benchmarks; not a test oracle.
#include <functional>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"

class Autopilot : public eng::Behaviour {
  public:
    // Presses Play (the real control when the menu has one). Set by the program.
    std::function<void()> pressPlay;
    float lookAhead = 7.0f;        // world units above the head that it reads
    float maxSlidePerStep = 0.22f; // world units it steers per frame at most
    float replayDelay = 0.6f;      // seconds between a finished run and the next Play

    void Start() override;
    void OnDestroy() override;
    // Called by the engine every frame before the physics steps.
    void Drive();

    float TargetX() const { return _targetX; }

  private:
    float ChooseLane(eng::Vec3 head, float headWidth, int length, bool safe);
    eng::Subscription _onGameOver;
    bool _runOver = true;
    double _overAt = -1000;
    float _fingerX = 270;
    bool _fingerDown = false;
    float _targetX = 0;
    float _lastY = -1e9f;
    int _stuckFrames = 0;
};
