#include "snake/SnakeManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/Buzz.h"
#include "platform/engine/ExactMath.h"
#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "field/CameraScript.h"
#include "field/FloatingText.h"
#include "field/PolygoneObstecal.h"
#include "field/ScreenShake.h"
#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/Color.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "snake/Snake.h"
#include "snake/SnakeNodes.h"

SnakeManager* SnakeManager::instance = nullptr;

const eng::Schema<SnakeManagerSettings>& SnakeManagerSettingsSchema() {
    using S = SnakeManagerSettings;
    static const auto schema = [] {
        eng::Schema<S> s("SnakeManager");
        // The pool keeps one slot beyond what a run start draws, so it needs two.
        s.Int("totalSnkaeNodesVisibleInScreen", &S::totalSnkaeNodesVisibleInScreen, 2, 500)
            .Int("visibleSnakeNodes", &S::visibleSnakeNodes, 1, 100000)
            .Int("visibleSnakeNodesOnContinueGame", &S::visibleSnakeNodesOnContinueGame, 1, 100000)
            .Float("gapBetweenSnakeNodes", &S::gapBetweenSnakeNodes, 0.0f, 5.0f)
            .Float("secondForHidingNode", &S::secondForHidingNode, 0.001f, 10.0f)
            .Float("displacementAtCollision", &S::displacementAtCollision, 0.0f, 100.0f);
        return s;
    }();
    return schema;
}

const eng::Schema<SnakeTemplateSettings>& SnakeTemplateSettingsSchema() {
    using S = SnakeTemplateSettings;
    static const auto schema = [] {
        eng::Schema<S> s("SnakeTemplates");
        s.Float("snakeHeadSize", &S::snakeHeadSize, 0.1f, 4.0f)
            .Float("snakeNodeSize", &S::snakeNodeSize, 0.1f, 4.0f)
            .Float("snakeHeadStartY", &S::snakeHeadStartY, -100.0f, 100.0f);
        return s;
    }();
    return schema;
}

namespace {
GamePlayManager* Gpm() { return GamePlayManager::instance; }

void PlayClip(Sounds which) {
    if (auto* sm = SoundManager::instance) Sound::PlayOneShot(sm->Clip(which), 1);
}

void SetStopped(bool stopped) {
    if (CameraScript::instance) CameraScript::instance->isStopped = stopped;
}

bool IsStopped() { return CameraScript::instance && CameraScript::instance->isStopped; }

// "Still exists": a block removed earlier this frame (a blast) counts as gone.
bool Exists(const eng::Ref<eng::GameObject>& obj) { return obj && !obj->PendingDestroy(); }

// Moves an object along its own up axis.
void MoveUp(eng::GameObject* obj, float distance) {
    if (!obj) return;
    const float a = obj->Rotation() * eng::kDegToRad;
    obj->Translate({-distance * eng::ExactSin(a), distance * eng::ExactCos(a), 0});
}

eng::Vec3 HeadPosition() { return Snake::instance ? Snake::instance->gameObject->Position() : eng::Vec3{}; }

float HeadHeight() { return Snake::instance ? Snake::instance->_sizeOfObj.y : 0.0f; }
} // namespace

void SnakeManager::Awake() {
    if (instance && instance != this) {
        eng::Destroy(static_cast<eng::Component*>(this));
        return;
    }
    instance = this;
}

void SnakeManager::Start() {
    originalPos = gameObject->LocalPosition().XY();
    waitSecondForHidingNode = eng::WaitSeconds{secondForHidingNode};
    InstantiateSnake();
    // Subscribed before the head and the nodes, which start after this: the counts they show at
    // run start and on continue are the ones set here.
    _onPlayMode = GamePlayManager::onPlayModeEvent.Subscribe([this] { ResetValues(); });
    _onGameOver = GamePlayManager::onGameOverEvent.Subscribe([this] { OnGameOver(); });
    _onContinue = GamePlayManager::continueGameWithNewLifeEvent.Subscribe([this] { ContinueGame(); });
    // A skin chosen in the menu shows from the next run on, never in the middle of one.
    _onSkinChanged = PlayerPrefManager::currentSnakeChangedEvent.Subscribe([this] {
        const auto* gpm = Gpm();
        if (!gpm || !gpm->isGameStart || gpm->isGameOver) WearSkin();
    });
    WearSkin();
}

void SnakeManager::OnDestroy() {
    _onPlayMode.Reset();
    _onGameOver.Reset();
    _onContinue.Reset();
    _onSkinChanged.Reset();
    if (instance == this) instance = nullptr;
}

int SnakeManager::SkinIndex() const {
    const int skin = PlayerPrefManager::currentSnake();
    // A skin that is not owned never goes into play, whatever the save says.
    if (skin >= 0 && skin < int(snakeHeadSprites.size()) && skin < int(snakeNodeSprites.size()) &&
        PlayerPrefManager::IsSnakeOwned(skin))
        return skin;
    return 0;
}

void SnakeManager::WearSkin() {
    const size_t skin = size_t(SkinIndex());
    if (Snake::instance && skin < snakeHeadSprites.size())
        if (eng::GameObject* visual = Snake::instance->snakeHeadVisual.Get())
            if (auto* sr = visual->GetComponent<eng::SpriteRenderer>()) sr->sprite = snakeHeadSprites[skin];
    if (skin < snakeNodeSprites.size())
        for (auto& node : nodeSpriteRenderers)
            if (eng::SpriteRenderer* sr = node.Get()) sr->sprite = snakeNodeSprites[skin];
}

void SnakeManager::InstantiateSnake() {
    eng::Scene& scene = gameObject->GetScene();
    eng::GameObject* head = snakeHead ? scene.Instantiate(snakeHead, snakeHeadPosition) : nullptr;
    if (!head) {
        eng::Log::Error("SnakeManager: no head template; the snake is not built");
        return;
    }
    head->SetRotation(0);
    snakeHeadObject = eng::Ref<eng::GameObject>(head);

    const int pool = totalSnkaeNodesVisibleInScreen;
    snakeNodes.assign(size_t(pool), nullptr);
    nodeSpriteRenderers.assign(size_t(pool), nullptr);
    currentRealSnakeNodes = visibleSnakeNodes;
    // The drawn count never exceeds the pool, even before the first run sets it properly.
    currentSnakeNodeVisible = std::min(visibleSnakeNodes, pool);
    if (!snakeNode) {
        eng::Log::Error("SnakeManager: no node template; the snake has no body");
        snakeNodes.clear();
        nodeSpriteRenderers.clear();
        currentSnakeNodeVisible = 0;
        return;
    }

    eng::GameObject* previous = head;
    eng::Vec3 p = head->Position();
    for (int i = 0; i < pool; ++i) {
        eng::GameObject* node = scene.Instantiate(snakeNode, p, gameObject);
        if (!node) continue;
        const float spacing =
            gapBetweenSnakeNodes + GameData::SizeOfObj(*previous).y / 2 + GameData::SizeOfObj(*node).y / 2;
        p = {p.x, p.y - spacing, p.z};
        node->SetPosition(p);
        node->name = "SnakeNode" + std::to_string(i);
        if (auto* sn = node->GetComponent<SnakeNodes>()) {
            sn->leadingNode = eng::Ref<eng::GameObject>(previous);
            sn->nodeNumber = i + 1;
        }
        snakeNodes[size_t(i)] = node;
        nodeSpriteRenderers[size_t(i)] = node->GetComponent<eng::SpriteRenderer>();
        previous = node;
    }
}

void SnakeManager::SetNodeShown(int i, bool shown) {
    if (i < 0 || i >= int(nodeSpriteRenderers.size())) return;
    if (auto* sr = nodeSpriteRenderers[size_t(i)].Get()) sr->enabled = shown;
}

void SnakeManager::PutHeadVisualBack() {
    if (Snake::instance && Snake::instance->snakeHeadVisual)
        Snake::instance->snakeHeadVisual->SetPosition(Snake::instance->gameObject->Position());
}

void SnakeManager::ResetValues() {
    const int saved = PlayerPrefManager::currentSnake();
    if (SkinIndex() != saved)
        eng::Log::Warning("SnakeManager: saved skin " + std::to_string(saved) +
                          " has no sprites or is not owned; using skin 0");
    WearSkin();
    EnableSnakeNodes();
}

void SnakeManager::OnGameOver() {
    StopRunRoutines();
    DisableSnakeNodes();
}

void SnakeManager::ListRunRoutine(eng::RoutineHandle h) {
    // Ended ones go first: a long run pays thousands of blocks.
    std::erase_if(runRoutines, [](const eng::RoutineHandle& r) { return !r.IsRunning(); });
    runRoutines.push_back(h);
}

void SnakeManager::StopRunRoutines() {
    for (auto& h : runRoutines) h.Stop();
    runRoutines.clear();
    // The resting values the stopped routines would have restored on their way out; the speed is
    // the next run's to set.
    isHideSnakeRunning = false;
    SetStopped(false);
    gameObject->SetLocalPosition({originalPos.x, originalPos.y, 0});
    PutHeadVisualBack();
    // A blink stopped mid-flicker would leave the head see-through.
    if (Snake::instance && Snake::instance->_spriteRenderer)
        Snake::instance->_spriteRenderer->color = eng::White();
}

void SnakeManager::ContinueGame() {
    EnableSnakeNodes();
    ListRunRoutine(StartRoutine(ChangeSnakeColor()));
}

void SnakeManager::EnableSnakeNodes() {
    const auto* gpm = Gpm();
    const int count = gpm && gpm->isContinueGame ? visibleSnakeNodesOnContinueGame : visibleSnakeNodes;
    // A run start draws at most pool - 1 nodes; balls can fill the last slot.
    const int drawable = std::max(PoolSize() - 1, 0);
    const int drawn = std::min(count, drawable);
    for (int i = 0; i < PoolSize(); ++i) {
        if (auto* sr = nodeSpriteRenderers[size_t(i)].Get()) {
            sr->color = eng::White();
            // Off beyond the new length too: a run lost to the game killer left its nodes drawn, and
            // a continue would otherwise draw more nodes than the head counts.
            sr->enabled = i < drawn;
        }
    }
    currentSnakeNodeVisible = drawn;
    currentRealSnakeNodes = count;
}

void SnakeManager::DisableSnakeNodes() {
    for (int i = 0; i < PoolSize(); ++i) SetNodeShown(i, false);
    currentSnakeNodeVisible = 0;
    currentRealSnakeNodes = 0;
}

void SnakeManager::ChangeSnakeNode(int nodeNumberChange, eng::GameObject* collidedObj,
                                   ChangeTextOnCollidedObj changeTextOnCollidedObj,
                                   DestroyObjAfterUse destroyObjAfterUse) {
    const auto* gpm = Gpm();
    if (nodeNumberChange >= 0) {
        ShowSnake(nodeNumberChange);
        if (collidedObj) ShowCollected(collidedObj->Position(), nodeNumberChange);
    } else if (!gpm || !gpm->isAfterGameContinueEffect) {
        // Listed: a game over during a pause would otherwise leave it frozen mid-recoil.
        ListRunRoutine(StartRoutine(
            HideSnakeWithDuration(nodeNumberChange, eng::Ref<eng::GameObject>(collidedObj),
                                  std::move(changeTextOnCollidedObj), std::move(destroyObjAfterUse))));
    } else {
        ListRunRoutine(StartRoutine(AfterBlockDestroy(std::move(destroyObjAfterUse))));
        // During the continue grace destroyed blocks score nothing.
        if (!gpm->isContinueGame && GameData::instance) GameData::instance->ScoreChange(-nodeNumberChange);
    }
}

void SnakeManager::ShowCollected(eng::Vec3 at, int number) {
    if (collectParticalSystem) {
        collectParticalSystem->gameObject->SetPosition(at);
        collectParticalSystem->Play();
    }
    auto* gpm = Gpm();
    if (eng::TextMesh* text = gpm ? gpm->InstantiateTextOnObjOnWorld(at + eng::Vec3{0, 0.3f, 0}) : nullptr) {
        text->text = "+" + std::to_string(number);
        text->color = {1.0f, 0.86f, 0.3f, 1};
        // The world's floating text cleans itself up; this one also rises and fades away.
        text->gameObject->AddComponent<FloatingText>();
    }
}

void SnakeManager::ShowSnake(int number) {
    const int v = currentSnakeNodeVisible;
    const int bound = v + number;
    // Starts at v - 1 (already drawn): the drawn count becomes min(v + number, pool size).
    for (int i = v - 1; i < bound && i <= PoolSize() - 1; ++i) {
        if (i < 0) continue;
        SetNodeShown(i, true);
        currentSnakeNodeVisible = i + 1;
    }
    UpdateAndShowCurrentRealSnakeNode(currentRealSnakeNodes + number);
    PlayClip(Sounds::ballCollect);
}

void SnakeManager::UpdateAndShowCurrentRealSnakeNode(int realSnakeNode) {
    if (realSnakeNode == 0) {
        if (auto* gpm = Gpm()) {
            gpm->isGameOver = true;
            gpm->StartGameOver();
        }
    }
    currentRealSnakeNodes = realSnakeNode;
    if (Snake::instance && Snake::instance->textOnObj)
        Snake::instance->textOnObj->text = std::to_string(realSnakeNode);
}

void SnakeManager::PlayAnimationOfSnake(int sign) {
    const float d = displacementAtCollision * float(sign) * eng::Time::DeltaTime();
    MoveUp(gameObject, d);
    if (Snake::instance) MoveUp(Snake::instance->snakeHeadVisual.Get(), d);
}

void SnakeManager::PlayBlastAnimationOfSnake() {
    if (smallParticalSystem) smallParticalSystem->Play();
}

// A burst emits once and then only fades, so there is nothing left to stop: cutting its particles
// here would make the paid-off burst last a single frame.
void SnakeManager::StopBlastAnimationOfSnake() {}

void SnakeManager::PlayBlastAnimationOfObstecal() {
    if (bigParticalSystem) bigParticalSystem->Play();
}

void SnakeManager::StopBlastAnimationOfObstecal() {}

eng::Routine SnakeManager::ChangeSnakeColor() {
    const eng::Color partial{1, 1, 1, 0.6f};
    int sign = 1;
    co_await eng::NextFrame();
    auto tint = [this](eng::Color c) {
        const int n = std::min(currentSnakeNodeVisible, int(nodeSpriteRenderers.size()));
        for (int i = 0; i < n; ++i)
            if (auto* sr = nodeSpriteRenderers[size_t(i)].Get()) sr->color = c;
        if (Snake::instance && Snake::instance->_spriteRenderer) Snake::instance->_spriteRenderer->color = c;
    };
    while (Gpm() && Gpm()->isAfterGameContinueEffect) {
        tint(sign == 1 ? partial : eng::White());
        sign = -sign;
        co_await eng::NextFrame();
    }
    tint(eng::White());
}

eng::Routine SnakeManager::AfterBlockDestroy(DestroyObjAfterUse destroyObjAfterUse) {
    eng::Log::Info("3.1:start: call AfterBlockDestroy.");
    if (destroyObjAfterUse) destroyObjAfterUse();
    if (bigParticalSystem)
        bigParticalSystem->gameObject->SetPosition(HeadPosition() + eng::Vec3{0, HeadHeight() / 2, 0});
    PlayBlastAnimationOfObstecal();
    PlayClip(Sounds::blockCollisionLouder);
    PlayBuzz(Buzz::blockPaid);
    co_await eng::NextFrame();
    StopBlastAnimationOfObstecal();
    SetStopped(false);
    PutHeadVisualBack();
    eng::Log::Info("3.1:end: AfterBlockDestroy");
}

eng::Routine SnakeManager::HideSnakeWithDuration(int number, eng::Ref<eng::GameObject> collidedObj,
                                                 ChangeTextOnCollidedObj changeTextOnCollidedObj,
                                                 DestroyObjAfterUse destroyObjAfterUse) {
    // One block at a time: a contact while paying is dropped.
    if (isHideSnakeRunning) co_return;
    isHideSnakeRunning = true;
    const int blockNumber = -number;
    int sign = -1;
    SetStopped(true);
    if (Exists(collidedObj))
        if (auto* block = collidedObj->GetComponent<PolygoneObstecal>()) block->isNumberBlinking = false;
    if (smallParticalSystem)
        smallParticalSystem->gameObject->SetPosition(HeadPosition() - eng::Vec3{0, HeadHeight() / 2, 0});

    // Each node is taken from the length as it is now, so a ball the magnet credits during the
    // payment counts too. Stops early when the head slides off (the contact end clears isStopped),
    // the block goes (a blast) or the run ends; the block then keeps what it still shows.
    int paid = 0;
    while (paid < blockNumber && Exists(collidedObj) && IsStopped() && !(Gpm() && Gpm()->isGameOver) &&
           currentRealSnakeNodes > 0) {
        const int left = currentRealSnakeNodes - 1;
        if (left < currentSnakeNodeVisible) {
            for (int k = left; k < currentSnakeNodeVisible; ++k) SetNodeShown(k, false);
            currentSnakeNodeVisible = left;
        }
        UpdateAndShowCurrentRealSnakeNode(left);
        ++paid;
        if (changeTextOnCollidedObj) changeTextOnCollidedObj();
        sign = -sign;
        PlayAnimationOfSnake(sign);
        PlayBlastAnimationOfSnake();
        PlayClip(Sounds::blockCollision);
        if (GameData::instance) GameData::instance->ScoreChange(1);
        const eng::WaitSeconds wait = waitSecondForHidingNode;
        co_await wait;
    }

    // Recoil: a short step back down, then the climb resumes at the restored speed.
    gameObject->SetLocalPosition({originalPos.x, originalPos.y, 0});
    PutHeadVisualBack();
    SetStopped(false);
    if (auto* gpm = Gpm()) gpm->speed = -gpm->speed;
    const eng::WaitSeconds dragBack = secondForDraggingBack;
    co_await dragBack;
    if (auto* gpm = Gpm()) gpm->speed = -gpm->speed;
    StopBlastAnimationOfSnake();

    if (paid == blockNumber) {
        // Paid off (also when the last node paid it exactly).
        if (Exists(collidedObj) && destroyObjAfterUse) destroyObjAfterUse();
        isHideSnakeRunning = false;
        if (blockNumber >= ScreenShake::kBigBlock && ScreenShake::instance) ScreenShake::instance->Kick();
        if (bigParticalSystem)
            bigParticalSystem->gameObject->SetPosition(HeadPosition() + eng::Vec3{0, HeadHeight() / 2, 0});
        PlayBlastAnimationOfObstecal();
        PlayClip(Sounds::blockCollisionLouder);
        PlayBuzz(Buzz::blockPaid);
        co_await eng::NextFrame();
        StopBlastAnimationOfObstecal();
    }
    SetStopped(false);
    isHideSnakeRunning = false;
}
