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
    int maxLength = 0;
    std::string cause; // "length" or "gameKiller": what ended the run's last life
    int continues = 0; // lost lives that a rewarded video continued
    int diamonds = 0;  // earned by the run
    int balance = 0;   // the saved balance after it
};

class RunRecorder : public eng::Behaviour {
  public:
    std::vector<RunRecord> records;
    uint64_t seedOfRun = 0;

    bool RunActive() const { return _active; }
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void Finish();
    eng::Subscription _onPlay, _onGameOver, _onContinue;
    bool _active = false;
    bool _lossSeen = false;
    RunRecord _current;
    long _startFrame = 0;
    double _startTime = 0;
};
