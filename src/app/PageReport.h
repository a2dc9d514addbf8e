#pragma once
// The game's state as lines on the page's console, for the browser test and for anyone looking at a
// page that misbehaves: one line when the session starts (with the saved best), one when a run
// starts, about once a second while it runs, and one when it ends. Each line is one JSON object:
//   {"page":"ready"|"run"|"playing"|"over","run":N,"score":S,"best":B,"length":L}
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"

class PageReport : public eng::Behaviour {
  public:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // The line as written, without printing it.
    static std::string Line(const char* what, int run);
    static std::string ButtonsLine();

  private:
    eng::Subscription _onPlay, _onGameOver;
    int _runs = 0;
    bool _playing = false;
    bool _overPending = false;
    double _nextLine = 0;    // unscaled seconds
    double _nextButtons = 0; // unscaled seconds
    std::string _lastButtons;
};
