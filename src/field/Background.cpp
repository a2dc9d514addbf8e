/*
 * Measures the tile before arming its scroll-out check, which waits for half that height; the home
 * tile arms neither removal.
 */
#include "field/Background.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

void Background::Start() {
    MeasureSize();
    if (isHomeTile) return;
    StartOutOfBoundryCheck();
    RemoveAtGameOver();
}

void Background::DestroyObjImmediatly() {
    if (!gameObject || gameObject->PendingDestroy()) return;
    eng::Destroy(gameObject);
}
