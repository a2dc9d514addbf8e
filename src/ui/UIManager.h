#pragma once
// The page switcher of the screen-space interface: four top-level pages (the menu, the in-game HUD,
// settings and how-to-play), exactly one shown at a time. Also plays the button-click sound and
// opens the app's store page for rating. One instance: a second copy removes its own behaviour.
//
// When first started it hides every page and shows the menu page, so the game opens on the menu.
// A run that starts while another page is shown brings the HUD page up: the Play controls change to
// it themselves, and a run started from elsewhere (tools, tests) gets its HUD all the same.
#include <string>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Object.h"

namespace eng {
class GameObject;
}

class UIManager : public eng::Behaviour {
  public:
    static UIManager* instance;

    // The pages, set by the scene; every one must be set.
    eng::Ref<eng::GameObject> mainMenuPage; // holds MainMenu's sub pages and the rate popup
    eng::Ref<eng::GameObject> gamePlayPage; // holds GamePlayUI and its controls
    eng::Ref<eng::GameObject> settingPage;
    eng::Ref<eng::GameObject> instructionPage;
    // The page shown last, which is the one on screen now; none until the first ChangePage.
    eng::Ref<eng::GameObject> previousPage;

    // The rating link, from the implementer configuration: a prefix ending in
    // "/store/apps/details?id=" and the app's package id. Set by the scene.
    std::string storePagePrefix;
    std::string bundleId;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Hides previousPage if there is one, shows page, then remembers it. No check that the page
    // differs: changing to the shown page hides and shows it again, so its show handling runs again.
    void ChangePage(eng::Ref<eng::GameObject> page);
    void SetAllDisable();
    // Every button's click plays this (the buttonClicked clip once).
    void ButtonClickedSoundOn();
    // Saves that the game has been rated, then opens storePagePrefix + bundleId.
    void OnRateButtonClick();

  private:
    eng::Subscription _onPlayMode;
};
