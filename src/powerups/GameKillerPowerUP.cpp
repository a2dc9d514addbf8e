#include "powerups/GameKillerPowerUP.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

void GameKillerPowerUP::DestroyObjImmediately() {
    if (!gameObject || gameObject->PendingDestroy()) return;
    eng::Destroy(gameObject);
}
