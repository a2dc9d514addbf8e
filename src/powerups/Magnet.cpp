/*
 * Plays a sound, creates the attraction area and removes the pickup when something tagged snake
 * enters the trigger. Start measures the size before starting the checks that remove it from the
 * field.
 */
#include "powerups/Magnet.h"

#include "audio/Sound.h"
#include "audio/SoundManager.h"
#include "field/GameCollider.h"
#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "snake/Snake.h"

void Magnet::Start() {
    MeasureSize();
    StartOutOfBoundryCheck();
    RemoveAtGameOver();
}

void Magnet::OnTriggerEnter(eng::GameObject& other) {
    const auto* tag = other.GetComponent<GameCollider>();
    if (!tag || tag->colliderType != ColliderType::snake) return;
    if (gameObject->PendingDestroy()) return; // already fired this frame
    if (SoundManager::instance)
        Sound::PlayOneShot(SoundManager::instance->Clip(Sounds::powerUpCollect), 1.0f);
    // Falls back to the touching object when there is no Snake instance.
    eng::GameObject* head = Snake::instance ? Snake::instance->gameObject : &other;
    if (magnetEffect) {
        const eng::Vec3 h = head->Position();
        createdEffect = eng::Instantiate(magnetEffect, {h.x, h.y + kEffectSpawnHeight, h.z}, head);
    }
    DestroyObjImmediately();
}

void Magnet::DestroyObjImmediately() {
    if (!gameObject || gameObject->PendingDestroy()) return;
    eng::Log::Info("{{{{{{{{{{{in game over ...." + gameObject->name);
    eng::Destroy(gameObject);
    // Still reads the name after Destroy, which relies on the object staying until the end of the
    // frame.
    eng::Log::Info("{{{{{{{{{{{in game over ...." + gameObject->name);
}
