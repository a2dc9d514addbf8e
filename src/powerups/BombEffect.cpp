/*
 * Carries a trigger area along with the snake head and blasts the blocks it meets. Start switches
 * the trigger on, starts the life timer and listens for game over; both endings go through
 * DestroyObjImmediately. The physics step moves the body while the frame update places the object,
 * both from the same head position plus gap. Contacts arrive in OnTriggerEnter, which passes on
 * only objects tagged as blocks to Blast.
 */
#include "powerups/BombEffect.h"

#include "audio/Buzz.h"
#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "field/GameCollider.h"
#include "field/PolygoneObstecal.h"
#include "field/ScreenShake.h"
#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/ParticleSystem.h"
#include "snake/Snake.h"

const eng::Schema<BombEffectSettings>& BombEffectSettingsSchema() {
    using S = BombEffectSettings;
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const auto schema = [] {
        eng::Schema<S> s("BombEffect");
        s.Float("lifeTime", &S::lifeTime, 0.0f, 60.0f)
            .Bool("isFirstBomb", &S::isFirstBomb)
            .Float("areaWidth", &S::areaWidth, 0.1f, 20.0f)
            .Float("areaHeight", &S::areaHeight, 0.1f, 20.0f);
        return s;
    }();
    return schema;
}

void BombEffect::Awake() {
    _rigidBody = gameObject->GetComponent<eng::Rigidbody2D>();
    _collider = gameObject->GetComponent<eng::BoxCollider2D>();
}

void BombEffect::Start() {
    if (_collider) {
        _collider->isTrigger = true;
        _collider->SetEnabled(true);
    }
    StartRoutine(DestroyAfterLifeTime(lifeTime));
    _onGameOver = GamePlayManager::onGameOverEvent.Subscribe([this] { DestroyObjImmediately(); });
}

// The handler captured `this`, so the subscription must not outlive the area.
void BombEffect::OnDestroy() { _onGameOver.Reset(); }

void BombEffect::FixedUpdate() {
    const Snake* head = Snake::instance;
    // Without a head the area stays where it is until its timer or a game over removes it.
    if (!_rigidBody || !head || !head->gameObject) return;
    _rigidBody->MovePosition((head->gameObject->Position() + gapBetWeenPlayer).XY());
}

void BombEffect::Update() { FollowHead(); }

void BombEffect::FollowHead() {
    const Snake* head = Snake::instance;
    if (!head || !head->gameObject) return;
    gameObject->SetPosition(head->gameObject->Position() + gapBetWeenPlayer);
}

void BombEffect::OnTriggerEnter(eng::GameObject& other) {
    const auto* tag = other.GetComponent<GameCollider>();
    if (!tag || tag->colliderType != ColliderType::blockObsetcal) return;
    Blast(other);
}

void BombEffect::Blast(eng::GameObject& blockObject) {
    auto* block = blockObject.GetComponent<PolygoneObstecal>();
    // Two areas, or the area and the snake's payment, can reach one block in the same frame: it pays
    // the score once.
    if (!block || blockObject.PendingDestroy()) return;
    if (isFirstBomb) {
        if (SoundManager::instance) Sound::PlayOneShot(SoundManager::instance->Clip(Sounds::bombBlast), 1.0f);
        PlayBuzz(Buzz::bomb);
    }
    if (bombEffectPartical) {
        eng::GameObject* burst = eng::Instantiate(bombEffectPartical, {0, 0, 0});
        // The burst is optional: a missing template or a failed Instantiate still lets the block
        // score and go.
        if (burst) {
            burst->SetPosition(blockObject.Position());
            if (auto* ps = burst->GetComponent<eng::ParticleSystem>()) ps->Play();
            createdBurst = burst;
        }
    }
    if (ScreenShake::instance) ScreenShake::instance->Kick();
    // The number is read while the block still stands; destroying it comes last.
    if (GameData::instance) GameData::instance->ScoreChange(block->number);
    block->DestroyObjImmediately();
}

void BombEffect::DestroyObjImmediately() {
    // The life timer and a game over can both arrive here; the second finds the object already
    // going and does nothing.
    if (!gameObject || gameObject->PendingDestroy()) return;
    eng::Destroy(gameObject);
}

eng::Routine BombEffect::DestroyAfterLifeTime(float seconds) {
    co_await eng::WaitSeconds(seconds);
    DestroyObjImmediately();
}
