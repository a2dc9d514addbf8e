/*
 * Takes a run from its start through game over to a possible continue, sharing its state through
 * public flags and three events. StartGameOver sets the flags and starts a routine that shakes the
 * camera, restores it and ends in ContinueDecision, which picks an ad, a rewarded offer or
 * InstantGameOver. InstantGameOver stops the listed routines and then raises the game-over event,
 * while CallContinueGame revives the run and starts a safe mode. That safe mode also serves liquid
 * power-ups, with one total time, speed and progress bar shared by overlapping grants.
 */
#include "flow/GamePlayManager.h"

#include <algorithm>
#include <exception>
#include <string>

#include "audio/Buzz.h"
#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Platform.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "services/GoogleAdMobController.h"
#include "snake/Snake.h"
#include "snake/SnakeManager.h"
#include "ui/GamePlayUI.h"
#include "ui/MainMenu.h"

GamePlayManager* GamePlayManager::instance = nullptr;
int GamePlayManager::gamePlayCount = -1;
eng::Event GamePlayManager::onPlayModeEvent;
eng::Event GamePlayManager::onGameOverEvent;
eng::Event GamePlayManager::continueGameWithNewLifeEvent;

const eng::Schema<GamePlayManagerSettings>& GamePlayManagerSettingsSchema() {
    using S = GamePlayManagerSettings;
    static const auto schema = [] {
        eng::Schema<S> s("GamePlayManager");
        s.Float("startingSpeed", &S::startingSpeed, 0.0f, 60.0f)
            .Float("maxSpeed", &S::maxSpeed, 0.0f, 60.0f)
            .Float("speedChangeAtEachScreen", &S::speedChangeAtEachScreen, 0.0f, 60.0f)
            .Float("waitTimeForGameOver", &S::waitTimeForGameOver, 0.0f, 60.0f)
            .Float("effectTimeForContinueGame", &S::effectTimeForContinueGame, 0.0f, 600.0f)
            .Check(
                "startingSpeed", [](const S& v) { return v.startingSpeed <= v.maxSpeed; },
                "at most maxSpeed");
        return s;
    }();
    return schema;
}

namespace {
int AdCount(int GoogleAdMobController::*field, int fallback) {
    auto* ads = GoogleAdMobController::inst;
    return ads ? ads->*field : fallback;
}
} // namespace

void GamePlayManager::Awake() {
    eng::Time::SetTargetFrameRate(60);
    if (instance && instance != this) {
        eng::Destroy(static_cast<eng::Component*>(this));
        return;
    }
    instance = this;
}

void GamePlayManager::Start() {
    // A static outlives the object, so a new manager sets the count back; the first ResetValues
    // then brings it to 0.
    gamePlayCount = -1;
    runningRoutines.clear();
}

void GamePlayManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void GamePlayManager::StartPlayModeEvent() {
    ResetValues();
    onPlayModeEvent.Raise();
}

void GamePlayManager::ResetValues() {
    isGameOver = isPaused = canBeRewarded = isAfterGameContinueEffect = isContinueGame = false;
    isGameStart = true;
    effectTimeForNotAffectingObstecal = 0;
    // A safe mode stopped by the last run's game over never reached its clean-up; its bar went
    // with the HUD's reset.
    progressBarNumber = -1;
    speed = startingSpeed;
    ++gamePlayCount;
    eng::Time::SetTimeScale(1);
    PlayPlayTimeMusic();
}

// isGameOver is set here at once, which also ends a running safe-mode loop at its next check, but
// onGameOverEvent is not raised until InstantGameOver.
void GamePlayManager::StartGameOver() {
    canBeRewarded = true;
    StopPlayTimeMusic();
    if (auto* sm = SoundManager::instance) Sound::PlayOneShot(sm->Clip(Sounds::gameOver), 1.0f);
    PlayBuzz(Buzz::gameOver);
    isGameStart = false;
    isGameOver = true;
    if (auto* ui = GamePlayUI::instance) ui->DisablePauseButtton();
    // The game-over page shows the run's figures once the shake and any offer are over: set now,
    // their texts are rendered ahead while they run instead of on the page's first frame.
    if (auto* menu = MainMenu::instance) menu->ShowRunResultsAhead();
    // Not listed in runningRoutines: it always runs to its end.
    StartRoutine(GameOverRoutine());
}

eng::Routine GamePlayManager::GameOverRoutine() {
    // Taken before the shake begins, because the shake is cut off anywhere in its swing.
    const float remembered = mainCamera ? mainCamera->orthographicSize : 0.0f;
    eng::RoutineHandle shake = StartRoutine(ShakeRoutine());
    co_await eng::WaitSeconds(waitTimeForGameOver);
    // ShakeRoutine loops without end, so it must stop before the size is restored or it would go
    // on changing it.
    shake.Stop();
    if (mainCamera) mainCamera->orthographicSize = remembered;
    if (Snake::instance && Snake::instance->_spriteRenderer)
        Snake::instance->_spriteRenderer->color = eng::White();
    ContinueDecision();
}

eng::Routine GamePlayManager::ShakeRoutine() {
    const float maxHalfHeight = mainCamera ? mainCamera->orthographicSize : 0.0f;
    float direction = -1;
    const float rate = 10;
    double phaseStart = eng::Time::Now();
    float opacity = 1;
    co_await eng::WaitSeconds(0.3f);
    while (true) {
        // A swing lasts an eighth of the wait: 1.6 s gives 0.2 s, about 2 units of size at 10 per
        // second.
        if (eng::Time::Now() - phaseStart > double(waitTimeForGameOver) * 0.125) {
            direction = -direction;
            phaseStart = eng::Time::Now();
        }
        if (mainCamera) {
            const float candidate = mainCamera->orthographicSize + rate * direction * eng::Time::DeltaTime();
            // The starting size is the ceiling, so the view zooms in and back but never wider; a
            // rejected step leaves the tint unchanged as well.
            if (candidate <= maxHalfHeight) {
                mainCamera->orthographicSize = candidate;
                // A step of 10 against a range of 0.5 to 1 flips the value at once: 1 - 10 clamps
                // to 0.5, and 0.5 + 10 clamps to 1.
                opacity = std::clamp(opacity + 10 * direction, 0.5f, 1.0f);
                const eng::Color tint{1, 1, 1, opacity};
                if (Snake::instance && Snake::instance->_spriteRenderer)
                    Snake::instance->_spriteRenderer->color = tint;
                if (auto* sm = SnakeManager::instance) {
                    const int n =
                        std::min<int>(sm->currentSnakeNodeVisible, int(sm->nodeSpriteRenderers.size()));
                    for (int i = 0; i < n; ++i)
                        if (sm->nodeSpriteRenderers[size_t(i)])
                            sm->nodeSpriteRenderers[size_t(i)]->color = tint;
                }
            }
        }
        co_await eng::NextFrame();
    }
}

// The ad step is tested first. With counts of 2 and 3, plays 0, 2, 4 and 6 lead to the ad, 3 and 9
// to the rewarded offer, and 1, 5 and 7 end at once; 6 fits both and the ad wins. Without an ads
// controller an ad step ends at once too.
void GamePlayManager::ContinueDecision() {
    const int showAd = AdCount(&GoogleAdMobController::showAdAfterGamePlayCount, 2);
    const int showRewarded = AdCount(&GoogleAdMobController::showRewardedAdAfterGamePlayCount, 3);
    eng::Log::Info("Game Play Count....." + std::to_string(gamePlayCount) + "    " + std::to_string(showAd) +
                   "     " + std::to_string(showRewarded));
    // The counts are at least 1 (validated settings); guard anyway so a bad value cannot divide by 0.
    const bool adStep = showAd > 0 && gamePlayCount % showAd == 0;
    const bool rewardedRun = showRewarded > 0 && gamePlayCount % showRewarded == 0;
    if (adStep) {
        if (auto* ads = GoogleAdMobController::inst)
            ads->ShowInterstitialAd();
        else
            InstantGameOver();
    } else if (auto* ui = GamePlayUI::instance; rewardedRun && ui) {
        ui->ShowRewardedAdPopUp();
    } else {
        InstantGameOver();
    }
}

void GamePlayManager::InstantGameOver() {
    isGameOver = true;
    if (onGameOverEvent.SubscriberCount() == 0) return;
    // Runs before the event, so subscribers meet stopped routines and a time scale of 1.
    OnGameOver();
    // What the game over saves (the best, the diamonds) and the run the game services queue commit
    // together: a killed game never keeps one without the other.
    PlayerPrefManager::Transaction([] { onGameOverEvent.Raise(); });
}

void GamePlayManager::OnGameOver() {
    isPaused = false;
    isGameStart = false;
    eng::Time::SetTimeScale(1);
    StopPlayTimeMusic();
    eng::Platform::ReclaimMemory();
    for (auto& h : runningRoutines) h.Stop();
}

void GamePlayManager::CallContinueGame() {
    OnContinueGame();
    continueGameWithNewLifeEvent.Raise();
}

void GamePlayManager::OnContinueGame() {
    isPaused = false;
    isGameStart = true;
    isGameOver = false;
    isContinueGame = true;
    effectTimeForNotAffectingObstecal = 0;
    isAfterGameContinueEffect = false;
    progressBarNumber = -1;
    // A continue counts as a play: an offer taken at count 3 makes the next game over count 4, an
    // ad step when showAd is 2.
    ++gamePlayCount;
    eng::Time::SetTimeScale(1);
    PlayPlayTimeMusic();
    // The flags set above make this take the full loop without adding a bar; a speed change of 0
    // keeps the run's speed.
    runningRoutines.push_back(StartRoutine(AfterContinueSafeMode(0, effectTimeForContinueGame)));
}

// One loop serves overlapping grants. A continue of 3 s and a liquid of 5 s at second 2 make a
// total of 8, so the loop runs 6 s longer from there, while the second call adjusts the shared
// fields and returns.
eng::Routine GamePlayManager::AfterContinueSafeMode(float changeInSpeed, float effectTime) {
    float previousSpeed = speed;
    const double startTime = eng::Time::Now();
    // Added before the branch, since the running loop reads this field anew each frame.
    effectTimeForNotAffectingObstecal += effectTime;
    auto elapsed = [startTime] { return float(eng::Time::Now() - startTime); };
    if (isAfterGameContinueEffect) {
        // A grant during safe mode only lengthens the running one.
        if (!isContinueGame) co_return;
        // A liquid power-up during the continue safe mode: raise the speed, show a bar, end the grace.
        speed = previousSpeed + changeInSpeed;
        if (progressBarNumber == -1 && GamePlayUI::instance)
            progressBarNumber = GamePlayUI::instance->AddToProgressBar(liquidPowerUpSprite);
        isContinueGame = false;
        co_return;
    }
    if (!isContinueGame && progressBarNumber == -1 && GamePlayUI::instance)
        progressBarNumber = GamePlayUI::instance->AddToProgressBar(liquidPowerUpSprite);
    speed = previousSpeed + changeInSpeed;
    while (elapsed() <= effectTimeForNotAffectingObstecal && !isGameOver) {
        // The total is never 0 inside the loop unless effectTime was 0; keep the bar full then.
        const float total = effectTimeForNotAffectingObstecal;
        // At 2 s of a 4 s effect the bar stands at 0.5; a further 4 s lifts it to 1 - 2 / 8 =
        // 0.75.
        if (GamePlayUI::instance)
            GamePlayUI::instance->SetProgressBar(progressBarNumber, total > 0 ? 1 - elapsed() / total : 1.0f);
        isAfterGameContinueEffect = true;
        if (speed < 0) speed = -speed;
        if (elapsed() >= effectTimeForContinueGame) isContinueGame = false;
        co_await eng::NextFrame();
    }
    // Reached when the time is up or isGameOver is set. A Stop skips it, so ResetValues and
    // OnContinueGame clear the flag, the total and the bar number themselves.
    if (GamePlayUI::instance) GamePlayUI::instance->SetProgressBar(progressBarNumber, 0);
    isAfterGameContinueEffect = false;
    if (previousSpeed < 0) previousSpeed = -previousSpeed;
    effectTimeForNotAffectingObstecal = 0;
    speed = previousSpeed;
    progressBarNumber = -1;
    if (elapsed() >= effectTimeForContinueGame) isContinueGame = false;
}

void GamePlayManager::ChangeGamePlaySpeed(float change) {
    // A change made now would be lost anyway when the safe mode restores its saved speed.
    if (isAfterGameContinueEffect) return;
    speed = std::min(speed + change, maxSpeed);
}

void GamePlayManager::PauseGame() {
    eng::Time::SetTimeScale(0);
    isPaused = true;
}

// Leaves isPaused alone, so readers of the flag see no pause; OutOfPause ends both kinds.
void GamePlayManager::OnlyPauseNotShowPause() { eng::Time::SetTimeScale(0); }

void GamePlayManager::OutOfPause() {
    eng::Time::SetTimeScale(1);
    isPaused = false;
}

void GamePlayManager::PlayPlayTimeMusic() {
    eng::Log::Info("Play music-------------");
    // ResetValues calls this before the play-mode event is raised: an exception let through here
    // would keep the run from starting.
    try {
        if (auto* sm = SoundManager::instance) sm->PlayMusic(true);
    } catch (const std::exception& e) {
        eng::Log::Error(std::string("music: ") + e.what());
    }
    eng::Log::Info("Play music finish-------");
}

void GamePlayManager::StopPlayTimeMusic() {
    if (auto* sm = SoundManager::instance) sm->PlayMusic(false);
}

void GamePlayManager::ReLoad() {
    if (auto* scene = eng::Scene::Current()) scene->Reload();
}

void GamePlayManager::InstantiateCanvas() {
    auto* scene = eng::Scene::Current();
    // The reference names the original until here and its copy afterwards, so PlaceText parents
    // new texts to the copy.
    if (worldCanvas) worldCanvas = scene->Instantiate(*worldCanvas, worldCanvas->Position());
    if (mainCameraCanvas)
        mainCameraCanvas = scene->Instantiate(*mainCameraCanvas, mainCameraCanvas->Position());
}

eng::TextMesh* GamePlayManager::PlaceText(const eng::PrefabRef& prefab, eng::GameObject* canvas,
                                          eng::Vec3 pos) {
    if (!prefab) return nullptr;
    eng::GameObject* obj = eng::Scene::Current()->Instantiate(prefab, pos, canvas);
    if (!obj) return nullptr;
    // The template's own z and local scale are kept; only x and y come from the caller.
    const eng::Vec3 p = obj->Position();
    obj->SetPosition({pos.x, pos.y, p.z});
    return obj->GetComponent<eng::TextMesh>();
}

eng::TextMesh* GamePlayManager::InstantiateTextOnObjOnWorld(eng::Vec3 pos) {
    return PlaceText(textOnObjOnWorld, worldCanvas.Get(), pos);
}

eng::TextMesh* GamePlayManager::InstantiateTextOnObjOnMainCamera(eng::Vec3 pos) {
    return PlaceText(textOnObjOnCamera, mainCameraCanvas.Get(), pos);
}
