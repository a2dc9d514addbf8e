#pragma once
// How a run is started from outside the game: the menu's Play control.
#include <functional>

namespace eng {
class Engine;
}

// Starts a run the way the menu's Play control does.
void PressPlay(eng::Engine& engine);
// A window without the autopilot: the player starts runs through the menu.
void StartWithoutAutopilot(eng::Engine& engine, const std::function<void()>& play);
