/*
 * Swaps the pickup for a blast area when something tagged snake enters its trigger. Start measures
 * the size first, then starts the removal checks; pickup and field removal both end in
 * DestroyObjImmediatly.
 */
#include "powerups/Bomb.h"

#include "field/GameCollider.h"
#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "snake/Snake.h"

const eng::Schema<BombSettings>& BombSettingsSchema() {
    using S = BombSettings;
    // Built once, on the first call; later calls return the same object.
    static const auto schema = [] {
        eng::Schema<S> s("Bomb");
        s.Float("size", &S::size, 0.1f, 10.0f);
        return s;
    }();
    return schema;
}

void Bomb::Start() {
    MeasureSize();
    StartOutOfBoundryCheck();
    RemoveAtGameOver();
}

void Bomb::OnTriggerEnter(eng::GameObject& other) {
    const auto* tag = other.GetComponent<GameCollider>();
    if (!tag || tag->colliderType != ColliderType::snake) return;
    // Already fired this frame (the pickup goes at the end of it).
    if (gameObject->PendingDestroy()) return;
    // Without a Snake instance the object that touched the trigger stands in for the head.
    eng::GameObject* head = Snake::instance ? Snake::instance->gameObject : &other;
    if (bombEffect) {
        const eng::Vec3 h = head->Position();
        createdEffect = eng::Instantiate(bombEffect, {h.x, h.y + kEffectSpawnHeight, h.z}, head);
    }
    DestroyObjImmediatly();
}

void Bomb::DestroyObjImmediatly() {
    eng::Log::Info("Bomb Collect.");
    if (!gameObject || gameObject->PendingDestroy()) return;
    eng::Destroy(gameObject);
}
