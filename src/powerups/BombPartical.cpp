/*
 * Ends a burst through whichever comes first, the life timer or the game-over event. Start arms
 * both, and OnDestroy drops the subscription because its handler captures this.
 */
#include "powerups/BombPartical.h"

#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

const eng::Schema<BombParticalSettings>& BombParticalSettingsSchema() {
    using S = BombParticalSettings;
    static const auto schema = [] {
        eng::Schema<S> s("BombPartical");
        s.Float("lifeTime", &S::lifeTime, 0.0f, 30.0f);
        return s;
    }();
    return schema;
}

void BombPartical::Start() {
    StartRoutine(DestroyAfterLifeTime(lifeTime));
    _onGameOver = GamePlayManager::onGameOverEvent.Subscribe([this] { DestroyObjImmediately(); });
}

void BombPartical::OnDestroy() { _onGameOver.Reset(); }

void BombPartical::DestroyObjImmediately() {
    // If both fire in one frame, the second finds the object already going and returns.
    if (!gameObject || gameObject->PendingDestroy()) return;
    eng::Destroy(gameObject);
}

eng::Routine BombPartical::DestroyAfterLifeTime(float seconds) {
    co_await eng::WaitSeconds(seconds);
    DestroyObjImmediately();
}
