#include "powerups/MagnetEffect.h"

#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "snake/Snake.h"
#include "ui/GamePlayUI.h"

int MagnetEffect::progressBarNumber = -1;

const eng::Schema<MagnetEffectSettings>& MagnetEffectSettingsSchema() {
    using S = MagnetEffectSettings;
    static const auto schema = [] {
        eng::Schema<S> s("MagnetEffect");
        // lifeTime divides the bar's fill: it must be positive.
        s.Float("lifeTime", &S::lifeTime, 0.05f, 60.0f)
            .Float("areaWidth", &S::areaWidth, 0.1f, 20.0f)
            .Float("areaHeight", &S::areaHeight, 0.1f, 20.0f);
        return s;
    }();
    return schema;
}

void MagnetEffect::Awake() {
    _rigidBody = gameObject->GetComponent<eng::Rigidbody2D>();
    _collider = gameObject->GetComponent<eng::BoxCollider2D>();
}

void MagnetEffect::Start() {
    if (_collider) {
        _collider->isTrigger = true;
        _collider->SetEnabled(true);
    }
    if (progressBarNumber == -1 && GamePlayUI::instance)
        progressBarNumber = GamePlayUI::instance->AddToProgressBar(icon);
    StartRoutine(Countdown());
    _onGameOver = GamePlayManager::onGameOverEvent.Subscribe([this] { DestroyObjImmediately(); });
    _onContinue =
        GamePlayManager::continueGameWithNewLifeEvent.Subscribe([this] { ClaimBarAfterContinue(); });
}

void MagnetEffect::ClaimBarAfterContinue() {
    // The continue cleared every HUD bar (the HUD hears it first); an area that outlived the loss
    // takes a fresh one rather than write to a slot the continue's safe mode may be given. Areas
    // after the first find it claimed and share it.
    auto* hud = GamePlayUI::instance;
    if (!hud || hud->SlotInUse(progressBarNumber)) return;
    progressBarNumber = hud->AddToProgressBar(icon);
}

void MagnetEffect::OnDestroy() {
    _onGameOver.Reset();
    _onContinue.Reset();
    // An area that goes with its scene (a reload, the end of the program) leaves no bar claimed.
    progressBarNumber = -1;
}

void MagnetEffect::FixedUpdate() {
    const Snake* head = Snake::instance;
    if (!_rigidBody || !head || !head->gameObject) return;
    _rigidBody->MovePosition((head->gameObject->Position() + gapBetWeenPlayer).XY());
}

void MagnetEffect::Update() { FollowHead(); }

void MagnetEffect::FollowHead() {
    const Snake* head = Snake::instance;
    if (!head || !head->gameObject) return;
    gameObject->SetPosition(head->gameObject->Position() + gapBetWeenPlayer);
}

eng::Routine MagnetEffect::Countdown() {
    const double start = eng::Time::Now();
    while (true) {
        const float elapsed = float(eng::Time::Now() - start);
        if (elapsed <= lifeTime) {
            if (GamePlayUI::instance)
                GamePlayUI::instance->SetProgressBar(progressBarNumber, 1 - elapsed / lifeTime);
            co_await eng::NextFrame();
            continue;
        }
        if (GamePlayUI::instance) GamePlayUI::instance->SetProgressBar(progressBarNumber, 0);
        progressBarNumber = -1;
        DestroyObjImmediately();
        co_return;
    }
}

void MagnetEffect::DestroyObjImmediately() {
    // Releasing the index here too keeps a game over from leaving a bar claimed for the next run.
    progressBarNumber = -1;
    if (!gameObject || gameObject->PendingDestroy()) return;
    eng::Destroy(gameObject);
}
