#include "app/PlayControl.h"

#include <string>
#include <vector>

#include "platform/loop/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UISystem.h"

namespace {
// The controls on the way to a run, by their object names in the scene.
constexpr const char* kPlay = "PlayButton";
constexpr const char* kDecline = "RateNoButton";
constexpr const char* kBack = "BackButton";
// With the carousel on a skin not owned there is no Play: step back towards skin 0, everyone's.
constexpr const char* kPrevious = "PreviousButton";

eng::Ref<PlayControl> g_control;

bool Tappable(const eng::UIButton* b) { return b && b->interactable && b->gameObject->ActiveInHierarchy(); }

// Whether a finger at the button's centre reaches it (nothing drawn over it takes the touch).
bool Reachable(const eng::UIButton& b) {
    const eng::Vec2 at = eng::UIRect::FrameOf(*b.gameObject).Center();
    for (eng::GameObject* g = eng::UISystem::Raycast(at); g; g = g->Parent())
        if (eng::UIButton* hit = g->GetComponent<eng::UIButton>()) return hit == &b;
    return false;
}
} // namespace

eng::UIButton* PlayControl::NextTarget() {
    auto* scene = eng::Scene::Current();
    if (!scene) return nullptr;
    std::vector<eng::UIButton*> buttons;
    scene->FindAll(buttons);
    for (const char* name : {kPlay, kDecline, kBack, kPrevious})
        for (eng::UIButton* b : buttons)
            if (b->gameObject->name == name && Tappable(b) && Reachable(*b)) return b;
    return nullptr;
}

void PlayControl::TapDown() {
    eng::UIButton* target = NextTarget();
    if (!target) return;
    _at = eng::UIRect::FrameOf(*target->gameObject).Center();
    eng::Input::SetFinger(kFinger, true, _at);
    _down = true;
    if (target->gameObject->name == kPlay) _wanted = false;
}

void PlayControl::Press() {
    _wanted = true;
    if (!_down && _cooldown == 0) TapDown();
}

void PlayControl::Update() {
    if (_down) {
        // Up in the frame after the one it went down in: the control sees a tap and clicks.
        eng::Input::SetFinger(kFinger, false, _at);
        _down = false;
        _cooldown = 2;
        return;
    }
    if (_cooldown > 0) {
        --_cooldown;
        return;
    }
    if (_wanted) TapDown();
}

void PlayControl::OnDisable() {
    if (_down) eng::Input::SetFinger(kFinger, false, _at);
    _down = false;
}

void PressPlay(eng::Engine& engine) {
    PlayControl* control = g_control.Get();
    if (!control) {
        // Kept across scene reloads, like the session it serves.
        eng::GameObject* obj = engine.GetScene().CreateObject("PlayControl");
        obj->DontDestroyOnLoad();
        control = obj->AddComponent<PlayControl>();
        g_control = control;
    }
    control->Press();
}

void StartWithoutAutopilot(eng::Engine&, const std::function<void()>&) {}
