/*
 * Keeps the score, the diamond balance and the screen's world edges in one surviving instance and
 * drives them from the game's events. The play-mode event resets the run and arms its payment; the
 * game-over event pays the earnings into the saved balance through PlayerPrefManager. Update
 * measures the edges until isGameOver is set, and IsBelowScreen tests field objects against the
 * bottom one.
 */
#include "flow/GameData.h"

#include <algorithm>
#include <limits>
#include <string>

#include "field/Spawner.h"
#include "flow/GamePlayManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "ui/GamePlayUI.h"

GameData* GameData::instance = nullptr;
eng::Event GameData::scoreChangedEvent;

const eng::Schema<GameDataSettings>& GameDataSettingsSchema() {
    using S = GameDataSettings;
    // Run once, on the first call. Each Check ties a maximum to its minimum, so 6 and 6 pass while
    // a minimum of 7 with a maximum of 6 does not.
    static const auto schema = [] {
        eng::Schema<S> s("GameData");
        s.Int("minNumberOnBlock", &S::minNumberOnBlock, 1, 1000)
            .Int("maxNumberOnBlock", &S::maxNumberOnBlock, 1, 1000)
            .Int("changeInMinNumberOnBlock", &S::changeInMinNumberOnBlock, 0, 1000)
            .Int("changeInMaxNumberOnBlock", &S::changeInMaxNumberOnBlock, 0, 1000)
            .Int("ChangeAfterScreen", &S::ChangeAfterScreen, 0, 100000)
            .Int("minNumberOnIncreaser", &S::minNumberOnIncreaser, 1, 1000)
            .Int("maxNumberOnIncreaser", &S::maxNumberOnIncreaser, 1, 1000)
            .Int("diamondsPerScreen", &S::diamondsPerScreen, 0, 10000)
            .Check(
                "maxNumberOnBlock", [](const S& v) { return v.maxNumberOnBlock >= v.minNumberOnBlock; },
                "at least minNumberOnBlock")
            .Check(
                "maxNumberOnIncreaser",
                [](const S& v) { return v.maxNumberOnIncreaser >= v.minNumberOnIncreaser; },
                "at least minNumberOnIncreaser");
        return s;
    }();
    return schema;
}

void GameData::Awake() {
    if (instance && instance != this) {
        eng::Destroy(gameObject);
        return;
    }
    instance = this;
    gameObject->DontDestroyOnLoad();
    RefreshScreenEdges();
}

void GameData::Start() {
    // Both handlers capture this, so OnDestroy resets the subscriptions before the object is gone.
    _onPlayMode = GamePlayManager::onPlayModeEvent.Subscribe([this] { ResetValues(); });
    _onGameOver = GamePlayManager::onGameOverEvent.Subscribe([this] { PayForRun(); });
}

void GameData::Update() {
    // During the game-over shake the edges keep the values of the last frame of play.
    const auto* gpm = GamePlayManager::instance;
    if (gpm && gpm->isGameOver) return;
    RefreshScreenEdges();
}

void GameData::OnDestroy() {
    _onPlayMode.Reset();
    _onGameOver.Reset();
    // A duplicate on its way out must not clear the pointer to the survivor.
    if (instance == this) instance = nullptr;
}

void GameData::RefreshScreenEdges() {
    const eng::Camera* cam = eng::Camera::Main();
    // Without a main camera the edges keep their last values.
    if (!cam || !cam->gameObject) return;
    leftScreenBoundry = cam->ScreenToWorldPoint({0, 0, 0}).x;
    rightScreenBoundry = cam->ScreenToWorldPoint({float(cam->PixelWidth()), 0, 0}).x;
    bottomScreenBoundry = cam->ScreenToWorldPoint({0, 0, 0}).y;
}

void GameData::ScoreChange(int change) {
    score += change;
    if (scoreChangedEvent.SubscriberCount() > 0) scoreChangedEvent.Raise();
}

void GameData::SetScoreDirectly(int passedScore) {
    score = passedScore;
    if (scoreChangedEvent.SubscriberCount() > 0) scoreChangedEvent.Raise();
}

void GameData::ResetValues() {
    // Read again from the store, and set with the score and the pay flag before the event, so
    // listeners find the new run's values.
    currentDiamond = PlayerPrefManager::collectedDiamond();
    score = 0;
    _runUnpaid = true;
    if (scoreChangedEvent.SubscriberCount() > 0) scoreChangedEvent.Raise();
}

void GameData::DiamondChange(int diamondChange) {
    // Added to the saved balance, which another copy of the game may have changed since this one read it.
    currentDiamond = PlayerPrefManager::AddDiamonds(diamondChange);
    if (GamePlayUI::instance) GamePlayUI::instance->SetDiamondText();
}

void GameData::PayForRun() {
    if (!_runUnpaid) return;
    // Cleared before the amount is known, so a run that earned nothing counts as paid too.
    _runUnpaid = false;
    // Stored ahead of the zero test, so an empty run shows 0 instead of the previous run's sum.
    lastRunDiamonds = RunEarnings();
    if (lastRunDiamonds <= 0) return;
    DiamondChange(lastRunDiamonds);
    eng::Log::Info("Run earned " + std::to_string(lastRunDiamonds) + " diamonds");
}

int GameData::RunEarnings() const {
    // With 5 per screen, reaching screen 4 earns 5 * 3 = 15; screen 1, or no Spawner, earns 0.
    const int screens = Spawner::instance ? Spawner::instance->currengtMovingScreen : 0;
    // Screens past the first, so a run lost at once earns nothing. Kept within int for any setting.
    const long long earned = (long long)diamondsPerScreen * std::max(screens - 1, 0);
    return int(std::min<long long>(earned, 1000000));
}

void GameData::SetCurrentSnake(int currentSnake) { PlayerPrefManager::currentSnake(currentSnake); }

bool GameData::IsBelowScreen(const eng::GameObject& obj, float margin) {
    // With the bottom at -5 and a margin of 2, y = -7.5 is below (-5 > -5.5) and y = -7 is not (-5
    // > -5 fails).
    return instance && instance->bottomScreenBoundry > obj.Position().y + margin;
}

eng::Vec3 GameData::SizeOfObj(const eng::GameObject& obj) {
    const auto* sr = obj.GetComponent<eng::SpriteRenderer>();
    if (!sr) {
        eng::Log::Error("SizeOfObj: '" + obj.name + "' has no sprite");
        return {};
    }
    return sr->WorldBounds().size;
}
