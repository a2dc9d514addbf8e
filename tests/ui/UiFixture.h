#pragma once
// The real game scene with its interface, headless, driven as a player would: taps go through the
// engine's input layer onto the controls' centres. Most tests remove the field generator so a run
// only climbs (no block or pickup changes what they look at).
#include <string>
#include <vector>

#include "field/Spawner.h"
#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIRect.h"
#include "snake/Snake.h"
#include "support/GameFixture.h"
#include "ui/GamePlayUI.h"
#include "ui/MainMenu.h"
#include "ui/UIManager.h"

class UiFixture : public GameFixture {
  protected:
    bool keepField = false;

    void SetUp() override {
        GameFixture::SetUp();
        if (Spawner::instance) fieldTemplates = Spawner::instance->objToSpawn;
        if (!keepField && Spawner::instance) eng::Destroy(Spawner::instance->gameObject);
        Step(1);
    }

    // The field's own templates, kept when the generator goes, for laying objects by hand.
    std::vector<eng::PrefabRef> fieldTemplates;
    eng::Vec3 HeadPos() { return Snake::instance->gameObject->Position(); }
    // A field object of that kind `ahead` units above the head, in its path.
    eng::GameObject* Lay(ObjType type, float ahead) {
        const eng::Vec3 h = HeadPos();
        return GetScene().Instantiate(fieldTemplates[size_t(type)], {h.x, h.y + ahead, 0});
    }
    template <class F> bool StepUntil(F done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i) Step(1);
        return done();
    }

    UIManager& Ui() { return *UIManager::instance; }
    MainMenu& Menu() { return *MainMenu::instance; }
    GamePlayUI& Hud() { return *GamePlayUI::instance; }
    GamePlayManager& Gpm() { return *GamePlayManager::instance; }

    static eng::GameObject* FindIn(eng::GameObject* root, const std::string& name) {
        if (!root) return nullptr;
        if (root->name == name) return root;
        for (size_t i = 0; i < root->ChildCount(); ++i)
            if (eng::GameObject* g = FindIn(root->Child(i), name)) return g;
        return nullptr;
    }
    // The button of that name under root (the whole scene's UI canvas when root is null).
    eng::UIButton* Button(const std::string& name, eng::GameObject* root = nullptr) {
        if (!root) root = GetScene().Find("UI Canvas");
        eng::GameObject* g = FindIn(root, name);
        return g ? g->GetComponent<eng::UIButton>() : nullptr;
    }
    static eng::Vec2 CentreOf(const eng::GameObject* g) { return eng::UIRect::FrameOf(*g).Center(); }

    // A tap: down on the control's centre in one frame, up in the next (the click fires then).
    void Tap(eng::Vec2 at) {
        eng::Input::SetFinger(0, true, at);
        Step(1);
        eng::Input::SetFinger(0, false, at);
        Step(1);
    }
    void Tap(const eng::UIButton* button) {
        ASSERT_NE(button, nullptr);
        Tap(CentreOf(button->gameObject));
    }
    void Tap(const std::string& name, eng::GameObject* root = nullptr) { Tap(Button(name, root)); }

    // Play on the main-menu sub page, and the frame after, so the HUD has been shown.
    void PressPlay() {
        Tap("PlayButton", Menu().mainMenuPage.Get());
        Step(1);
    }

    static bool Shown(const eng::Ref<eng::GameObject>& g) { return g && g->ActiveInHierarchy(); }
};
