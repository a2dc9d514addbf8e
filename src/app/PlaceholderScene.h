#pragma once
// A small scene that shows the engine at work until the game is wired in.
namespace eng {
class Scene;
}
void BuildPlaceholderScene(eng::Scene& scene);
