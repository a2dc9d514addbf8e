#pragma once
// A template: a recipe that builds a fresh object with its components and children wired to each
// other. Cloning runs the recipe on a new root object; the recipe takes its values from the
// designer settings it captured.
#include <functional>
#include <memory>
#include <string>

namespace eng {

class GameObject;

struct Prefab {
    std::string name;
    std::function<void(GameObject& root)> build;
};
using PrefabRef = std::shared_ptr<const Prefab>;

inline PrefabRef MakePrefab(std::string name, std::function<void(GameObject&)> build) {
    return std::make_shared<const Prefab>(Prefab{std::move(name), std::move(build)});
}

} // namespace eng
