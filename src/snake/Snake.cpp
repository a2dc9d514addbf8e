/*
 * Moves the snake's head, reacts to what it touches and shows the node count on it. Each fixed
 * step joins the finger's sideways movement and the climb into one MovePosition. Solid and trigger
 * contacts both go through DispatchContact, which passes node changes to SnakeManager and ends the
 * run on a killer. The camera's isStopped flag holds back the climb and new contacts until the
 * recorded object is left. The events subscribed in Start reset the head for a run, hide it at
 * game over and move it on a continue.
 */
#include "snake/Snake.h"

#include <cmath>
#include <string>

#include "platform/engine/ExactMath.h"
#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "field/CameraScript.h"
#include "field/Diamond.h"
#include "field/GameCollider.h"
#include "field/NodeIncreaserPowerUp.h"
#include "field/PolygoneObstecal.h"
#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "flow/PlayerPrefManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "powerups/GameKillerPowerUP.h"
#include "snake/SnakeManager.h"

Snake* Snake::instance = nullptr;

const eng::Schema<SnakeSettings>& SnakeSettingsSchema() {
    using S = SnakeSettings;
    // Built on the first call and shared by later ones.
    static const auto schema = [] {
        eng::Schema<S> s("Snake");
        s.Float("slidingSpeed", &S::slidingSpeed, 0.0f, 100.0f)
            // Above 60 a node would overshoot its leader in one 1/60 s frame.
            .Float("followingSpeed", &S::followingSpeed, 0.0f, 60.0f)
            .FloatList("textGap", &S::textGap, 3, 3, -10.0f, 10.0f);
        return s;
    }();
    return schema;
}

namespace {
// No camera counts as not stopped.
bool Stopped() { return CameraScript::instance && CameraScript::instance->isStopped; }

void PlayClip(Sounds which) {
    if (auto* sm = SoundManager::instance) Sound::PlayOneShot(sm->Clip(which), 1);
}

// The kinds the head acts on. Trigger areas of the other kinds (bomb, magnet and their effect
// areas) act through their own contacts, so the head leaves them alone.
bool Dispatched(ColliderType type) {
    switch (type) {
    case ColliderType::blockObsetcal:
    case ColliderType::ballIncreaser:
    case ColliderType::liquidPoweUP:
    case ColliderType::gameKiller: return true;
    default: return false;
    }
}
} // namespace

eng::Vec3 Snake::TextGap() const {
    // Parts missing from a short list read as 0, so a list holding only 1 gives (1, 0, 0).
    auto at = [this](size_t i) { return i < textGap.size() ? textGap[i] : 0.0f; };
    return {at(0), at(1), at(2)};
}

void Snake::Awake() {
    if (instance && instance != this) {
        // A second head removes its whole object and leaves instance on the first.
        eng::Destroy(gameObject);
        return;
    }
    instance = this;
}

void Snake::Start() {
    routines.clear();
    _sizeOfObj = GameData::SizeOfObj(*gameObject).XY();
    _spriteRenderer = snakeHeadVisual ? snakeHeadVisual->GetComponent<eng::SpriteRenderer>() : nullptr;
    _rigidBody = gameObject->GetComponent<eng::Rigidbody2D>();
    // Read once, before a run moves the head; ResetValues and OnGameOver both return to it.
    snakeOriginalPos = gameObject->Position();
    if (textOnObj) {
        const auto* own = gameObject->GetComponent<eng::SpriteRenderer>();
        const int order = _spriteRenderer ? _spriteRenderer->sortingOrder : (own ? own->sortingOrder : 0);
        // One above the head's sprite, or above the object's own when there is no visual, so the
        // number is not hidden behind it.
        textOnObj->sortingOrder = order + 1;
        textOnObj->gameObject->SetPosition(gameObject->Position() + TextGap());
    }
    _onPlayMode = GamePlayManager::onPlayModeEvent.Subscribe([this] { ResetValues(); });
    _onGameOver = GamePlayManager::onGameOverEvent.Subscribe([this] { OnGameOver(); });
    _onContinue = GamePlayManager::continueGameWithNewLifeEvent.Subscribe([this] { ContinueGame(); });
}

void Snake::OnDestroy() {
    _onPlayMode.Reset();
    _onGameOver.Reset();
    _onContinue.Reset();
    // A duplicate destroyed by Awake must not clear the pointer to the first head.
    if (instance == this) instance = nullptr;
}

void Snake::FixedUpdate() {
    const auto* gpm = GamePlayManager::instance;
    if (gpm && !gpm->isGameOver) {
        // Steering is relative: the head moves with the finger's movement, not to its position.
        if (eng::Input::TouchCount() == 1) {
            touchFirstFinger = eng::Input::GetTouch(0);
            const eng::Vec2 now = touchFirstFinger.position;
            const eng::Vec2 before = now - touchFirstFinger.deltaPosition;
            // A drag of 10 reference pixels at a gain of 5 gives 50 here; multiplied by a step of
            // 0.02 s below, it moves the head 1 unit.
            deltaMagnitudeForSliding = eng::Screen::ToReferencePixels(now.x - before.x) * SlideGain();
        }
        if (gpm->isGameStart) {
            const float dt = eng::Time::DeltaTime();
            deltaMagnitudeForSliding *= dt;
            const eng::Vec3 p = gameObject->Position();
            const float halfWidth = _sizeOfObj.x / 2;
            // A step that would put an edge past a screen edge is refused whole, not shortened.
            if (const auto* gd = GameData::instance) {
                // An edge exactly on the boundary passes: with half width 0.5 and the right
                // boundary at 3, a head at 2.25 may step 0.25, while a step of 0.5 becomes 0.
                if (p.x + deltaMagnitudeForSliding - halfWidth < gd->leftScreenBoundry ||
                    p.x + deltaMagnitudeForSliding + halfWidth > gd->rightScreenBoundry)
                    deltaMagnitudeForSliding = 0;
            }
            // Only the climb stops; the sideways step still applies, so the player can slide off a
            // block.
            speed = Stopped() ? 0.0f : gpm->speed;
            if (_rigidBody) _rigidBody->MovePosition({p.x + deltaMagnitudeForSliding, p.y + speed * dt});
        }
    }
    // Cleared on every step, so a drag made before the game starts is not carried into the first
    // moving step.
    deltaMagnitudeForSliding = 0;
}

float Snake::SlideGain() const { return slidingSpeed * PlayerPrefManager::steerSensitivity(); }

void Snake::OnCollisionEnter(eng::GameObject& other) { DispatchContact(other, false); }
void Snake::OnTriggerEnter(eng::GameObject& other) { DispatchContact(other, true); }
void Snake::OnCollisionExit(eng::GameObject& other) { ContactEnded(other); }
void Snake::OnTriggerExit(eng::GameObject& other) { ContactEnded(other); }

void Snake::DispatchContact(eng::GameObject& other, bool trigger) {
    auto* gpm = GamePlayManager::instance;
    // While a block is being paid, or once the run is lost, nothing new is taken.
    if (Stopped() || (gpm && gpm->isGameOver)) return;
    auto* tag = other.GetComponent<GameCollider>();
    // Returning before currentCollidedObj changes means that leaving such an area later cannot
    // clear isStopped in ContactEnded.
    if (trigger && (!tag || !Dispatched(tag->colliderType))) return;
    currentCollidedObj = eng::Ref<eng::GameObject>(&other);
    if (!tag) return;
    auto* sm = SnakeManager::instance;
    switch (tag->colliderType) {
    case ColliderType::blockObsetcal: {
        auto* block = other.GetComponent<PolygoneObstecal>();
        if (!block || !sm) return;
        // The callbacks hold a reference rather than the pointer, so a call after the block is
        // gone does nothing.
        const eng::Ref<PolygoneObstecal> ref(block);
        ChangeTextOnCollidedObj countDown = [ref] {
            if (auto* b = ref.Get()) b->DecreaseTextOnObj();
        };
        DestroyObjAfterUse destroy = [ref] {
            if (auto* b = ref.Get()) b->DestroyObj();
        };
        // The number is a cost: a block of 4 asks for a change of -4. The callbacks let
        // SnakeManager count the block down and destroy it.
        sm->ChangeSnakeNode(-block->number, &other, countDown, destroy);
        break;
    }
    case ColliderType::ballIncreaser: {
        auto* ball = other.GetComponent<NodeIncreaserPowerUp>();
        if (!ball) return;
        // Adds the ball's number of nodes. The callbacks are empty because the ball is destroyed
        // just below, with or without a SnakeManager.
        if (sm) sm->ChangeSnakeNode(ball->number, &other, {}, {});
        ball->DestroyObjImmediately();
        break;
    }
    case ColliderType::liquidPoweUP: {
        PlayClip(Sounds::powerUpCollect);
        if (auto* diamond = other.GetComponent<Diamond>()) diamond->DestroyObjImmediately();
        PlayClip(Sounds::powerUpCollect);
        // These two routines are listed with their own managers, not in the head's routines, so
        // the head's OnGameOver does not stop them.
        if (gpm) gpm->runningRoutines.push_back(gpm->StartRoutine(gpm->AfterContinueSafeMode(10, 5)));
        if (sm) sm->ListRunRoutine(sm->StartRoutine(sm->ChangeSnakeColor()));
        break;
    }
    case ColliderType::gameKiller: {
        // While the effect after a continue lasts, a killer is removed and the run goes on.
        if (gpm && gpm->isAfterGameContinueEffect) {
            if (auto* killer = other.GetComponent<GameKillerPowerUP>()) killer->DestroyObjImmediately();
        } else if (gpm) {
            // Set before StartGameOver so that further contacts are refused at the top of this
            // method and FixedUpdate no longer moves the head.
            gpm->isGameOver = true;
            gpm->StartGameOver();
        }
        break;
    }
    default: eng::Log::Info("call defualt."); break;
    }
}

void Snake::ContactEnded(eng::GameObject& other) {
    // Sliding off the block being paid (or the block going) lets the climb resume.
    if (currentCollidedObj.Get() == &other && CameraScript::instance)
        CameraScript::instance->isStopped = false;
}

void Snake::SetCountText() {
    if (textOnObj && SnakeManager::instance)
        textOnObj->text = std::to_string(SnakeManager::instance->currentRealSnakeNodes);
}

void Snake::EnableSnakeHead() {
    if (_spriteRenderer) _spriteRenderer->enabled = true;
    if (textOnObj) textOnObj->gameObject->SetActive(true);
}

void Snake::DisableSnakeHead() {
    if (_spriteRenderer) _spriteRenderer->enabled = false;
    if (textOnObj) textOnObj->gameObject->SetActive(false);
}

void Snake::ResetValues() {
    // Every run start follows a game over, which stopped these; stop them anyway so that a second
    // upright routine can never run beside the first.
    for (auto& h : routines) h.Stop();
    routines.clear();
    gameObject->SetPosition(snakeOriginalPos);
    SetCountText();
    // The skin is SnakeManager's to put on (it hears the run start first).
    EnableSnakeHead();
    routines.push_back(StartRoutine(UprightRoutine()));
}

void Snake::OnGameOver() {
    // The stopped handles stay in the list until ResetValues clears it.
    for (auto& h : routines) h.Stop();
    DisableSnakeHead();
    gameObject->SetPosition(snakeOriginalPos);
}

void Snake::ContinueGame() {
    SetCountText();
    // Down and away from whatever ended the run, in the head's own axes; the camera stays.
    const float a = gameObject->Rotation() * eng::kDegToRad;
    const float down = 6.0f;
    // The offset is (0, -6) at rotation 0 and (6, 0) at 90 degrees.
    gameObject->Translate({down * eng::ExactSin(a), -down * eng::ExactCos(a), 0});
}

eng::Routine Snake::UprightRoutine() {
    while (true) {
        float z = std::fmod(gameObject->Rotation(), 360.0f);
        // fmod keeps the sign, so -30 becomes 330. The rotation therefore always falls to a
        // multiple of 360: 30 goes down to 0, and -30 down to -360.
        if (z < 0) z += 360.0f;
        // Takes off a share of the remaining angle each frame: at speed 6 and 1/60 s the share is
        // a tenth, so 30 becomes 27, then 24.3. A share above 1 would turn past upright.
        gameObject->SetRotation(gameObject->Rotation() - z * followingSpeed * eng::Time::DeltaTime());
        // The loop has no exit of its own; it yields here each frame and runs until its handle is
        // stopped.
        co_await eng::NextFrame();
    }
}
