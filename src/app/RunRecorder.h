#pragma once
// Watches the runs of a session and keeps one record per finished run (score, best, length,
// screens, continues, what ended it), for the headless summary and soak runs.
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"

struct RunRecord {
    int run = 0;
    uint64_t seed = 0;
    int score = 0;
    int best = 0;
    int screens = 0;
    long frames = 0;
    double gameSeconds = 0;
    double aliveSeconds = 0; // game seconds from the start to the loss that ended it (no game-over wait)
    int maxLength = 0;
    // "length" or "gameKiller": what ended the run's last life; "stuck" for a run the session gave up on
    std::string cause;
    int continues = 0; // lost lives that a rewarded video continued
    int diamonds = 0;  // earned by the run
    int balance = 0;   // the saved balance after it
};

class RunRecorder : public eng::Behaviour {
  public:
    std::vector<RunRecord> records;
    // The seed of the run being played or about to be: the game's generator is set to it by the game
    // over that clears the way for a run. When a run ends the next one's is baseSeed plus the runs
    // recorded, unless whoever starts runs sets its own (the autopilot, a replay's recorded seeds).
    uint64_t seedOfRun = 0;
    uint64_t baseSeed = 0;
    // Game seconds a run may go without the head climbing while it is not paying a block, paused or
    // lost. Past that the head is held by something that never lets go: the run is recorded with
    // cause "stuck" and frozen() turns true, so a session reports it instead of waiting for ever.
    double stuckSeconds = 10.0;

    bool RunActive() const { return _active; }
    bool frozen() const { return _frozen; }
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void Finish();
    void WatchClimb();
    eng::Subscription _onPlay, _onGameOver, _onContinue;
    bool _active = false;
    bool _lossSeen = false;
    bool _frozen = false;
    float _climbY = 0;
    double _climbTime = 0;
    RunRecord _current;
    long _startFrame = 0;
    double _startTime = 0;
};
