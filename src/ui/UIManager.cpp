/*
 * Page changes here go through ChangePage, which hides only the page held in previousPage. Start
 * therefore hides all the pages first: one left active by the scene would not be in previousPage
 * and would stay up behind the menu.
 */
#include "ui/UIManager.h"

#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "flow/GamePlayManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Platform.h"
#include "platform/engine/Scene.h"

UIManager* UIManager::instance = nullptr;

void UIManager::Awake() {
    if (instance && instance != this) {
        eng::Destroy(static_cast<eng::Component*>(this));
        return;
    }
    instance = this;
}

void UIManager::Start() {
    SetAllDisable();
    ChangePage(mainMenuPage);
    // The handler captures this, so OnDestroy drops the subscription. The comparison keeps a Play
    // control that has already changed to the HUD from hiding and showing it a second time.
    _onPlayMode = GamePlayManager::onPlayModeEvent.Subscribe([this] {
        if (!(previousPage == gamePlayPage)) ChangePage(gamePlayPage);
    });
}

void UIManager::OnDestroy() {
    _onPlayMode.Reset();
    // A duplicate removed in Awake also ends up here and must not clear the first instance's
    // pointer.
    if (instance == this) instance = nullptr;
}

void UIManager::ChangePage(eng::Ref<eng::GameObject> page) {
    if (eng::GameObject* shown = previousPage.Get()) shown->SetActive(false);
    eng::GameObject* next = page.Get();
    if (!next) {
        // A scene without this page: stay on no page rather than fail.
        eng::Log::Error("UIManager: ChangePage to a page the scene did not set");
        // The old page is already hidden, so the next change has nothing to hide.
        previousPage.Reset();
        return;
    }
    next->SetActive(true);
    previousPage = page;
}

void UIManager::SetAllDisable() {
    for (auto* page : {&mainMenuPage, &gamePlayPage, &settingPage, &instructionPage})
        if (eng::GameObject* p = page->Get()) p->SetActive(false);
}

void UIManager::ButtonClickedSoundOn() {
    if (auto* sm = SoundManager::instance) Sound::PlayOneShot(sm->Clip(Sounds::buttonClicked), 1.0f);
}

void UIManager::OnRateButtonClick() {
    PlayerPrefManager::isRated(true);
    eng::Platform::OpenURL(storePagePrefix + bundleId);
}
