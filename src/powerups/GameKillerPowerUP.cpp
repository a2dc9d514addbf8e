/*
 * Cycles the hazard's sprites in a routine and removes the hazard on request. Start must fetch the
 * sprite renderer before it launches SpriteChange, which quits at once without a renderer or
 * frames.
 */
#include "powerups/GameKillerPowerUP.h"

#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/render/SpriteRenderer.h"

const eng::Schema<GameKillerPowerUPSettings>& GameKillerPowerUPSettingsSchema() {
    using S = GameKillerPowerUPSettings;
    static const auto schema = [] {
        eng::Schema<S> s("GameKillerPowerUP");
        s.Float("secondForSpriteChange", &S::secondForSpriteChange, 0.01f, 10.0f)
            .Int("currentSpriteIndex", &S::currentSpriteIndex, 0, 1000)
            .Float("size", &S::size, 0.1f, 10.0f);
        return s;
    }();
    return schema;
}

void GameKillerPowerUP::Start() {
    MeasureSize();
    _spriteRenderer = gameObject->GetComponent<eng::SpriteRenderer>();
    StartOutOfBoundryCheck();
    StartRoutine(SpriteChange());
}

void GameKillerPowerUP::DestroyObjImmediately() {
    if (!gameObject || gameObject->PendingDestroy()) return;
    eng::Destroy(gameObject);
}

eng::Routine GameKillerPowerUP::SpriteChange() {
    if (characterSprite.empty() || !_spriteRenderer) co_return;
    const float wait = secondForSpriteChange;
    while (true) {
        const GamePlayManager* gpm = GamePlayManager::instance;
        // Looked at once per frame change, so with the default 0.12 s wait the resting sprite can
        // appear about that much after the game over.
        if (gpm && gpm->isGameOver) {
            _spriteRenderer->sprite = characterSprite.front();
            co_return;
        }
        const int count = int(characterSprite.size());
        // Wraps the index into range, even a negative one: with 4 frames, 5 gives 1, and -1 gives
        // -1 + 4 = 3.
        _spriteRenderer->sprite = characterSprite[size_t(((currentSpriteIndex % count) + count) % count)];
        ++currentSpriteIndex;
        co_await eng::WaitSeconds(wait);
    }
}
