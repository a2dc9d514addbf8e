#pragma once
// A bot that plays as a person would: it starts a run the way the menu's Play control does and
// steers only through the engine's one-finger input, reading the field to pick a lane: balls it
// can reach, the cheapest block it can pay, away from the game killer. For demos, soak runs and
// benchmarks; not a test oracle.
#include <cstdint>
#include <deque>
#include <functional>
#include <random>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"

// How much each thing in a lane counts when the autopilot picks one; larger is more wanted.
// Everything ahead is weighed by its nearness, 1 / (1 + nearnessFalloff x distance ahead).
struct LaneWeights {
    float perBallNumber = 3.0f;       // a ball, per node it adds
    float pickup = 4.0f;              // a liquid power-up or a bomb
    float killer = -1000.0f;          // the game killer, unless the run is safe
    float perSafeBlockNumber = 0.5f;  // safe after a continue: blocks only score
    float unpayableBlock = -500.0f;   // a block dearer than the snake, plus its number
    float perPaidBlockNumber = -2.0f; // a block the snake can pay
    float sideBlocked = -50.0f;       // a block beside the head that sliding would touch ...
    float perSideBlockNumber = -2.0f; // ... and what touching it pays
    float perUnitTravel = -0.3f;      // sideways travel costs time; prefer steady lanes
    float nearnessFalloff = 0.3f;     // per world unit ahead
    float laneMargin = 0.12f;         // world units kept clear of edges: a graze is a contact
    float rowSpan = 0.3f;             // world units within which blocks count as one row
};

// Who plays: the expert reads the field and steers at once; the idle player never steers; the
// novice sees what the expert sees but acts on it late and aims roughly, as a new player does.
enum class PilotMode { Expert, Idle, Novice };

class Autopilot : public eng::Behaviour {
  public:
    LaneWeights weights;
    PilotMode mode = PilotMode::Expert;
    // The novice's hand: it acts on the lane it chose this many game seconds ago, aimed off by a
    // normal draw of this many world units (drawn again every aimHoldSeconds).
    float reactionSeconds = 0.4f;
    float aimNoise = 0.45f;
    float aimHoldSeconds = 0.5f;
    // Seeds the novice's draws; the program gives each run its own seed, so a run repeats and the
    // game's own random draws are left alone.
    void SeedHand(uint64_t seed) { _hand.seed(seed); }
    // Presses Play (the real control when the menu has one). Set by the program.
    std::function<void()> pressPlay;
    float lookAhead = 7.0f;        // world units above the head that it reads
    float maxSlidePerStep = 0.22f; // world units it steers per frame at most
    float replayDelay = 0.6f;      // seconds between a finished run and the next Play
    // How it answers the rewarded-continue offer: it taps WATCH as soon as the offer is made, or,
    // declining, lets the countdown run out.
    bool declineContinue = false;

    void Start() override;
    void OnDestroy() override;
    // Called by the engine every frame before the physics steps.
    void Drive();

    float TargetX() const { return _targetX; }

  private:
    // Taps WATCH on a shown offer: down in one frame, up in the next (the click fires then).
    void AnswerOffer();
    // The lane's x for a head at `head`, `length` nodes long; `safe` after a continue (no losses).
    float ChooseLane(eng::Vec3 head, float headWidth, int length, bool safe);
    // The novice's target for the expert's choice made now: the choice of reactionSeconds ago, off
    // by its aim; the head's own x while nothing is old enough yet.
    float NoviceTarget(float chosen, float headX);
    void LiftFinger();
    eng::Subscription _onGameOver;
    bool _runOver = true;
    double _overAt = -1000;
    float _fingerX = 270;
    bool _fingerDown = false;
    float _targetX = 0;
    float _lastY = -1e9f;
    int _stuckFrames = 0;
    bool _tapDown = false;
    eng::Vec2 _tapAt{};
    struct Choice {
        double at;
        float x;
    };
    std::deque<Choice> _choices;
    float _aimOffset = 0;
    double _aimDrawnAt = -1e9;
    std::mt19937_64 _hand{1};
};
