#include "field/Background.h"

#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

void Background::Start() {
    _sizeOfObj = GameData::SizeOfObj(*gameObject).XY();
    if (isHomeTile) return;
    StartRoutine(CheckOutOfBoundry(0.5f * _sizeOfObj.y));
    _onGameOver = GamePlayManager::onGameOverEvent.Subscribe([this] { DestroyObjImmediatly(); });
}

void Background::OnDestroy() { _onGameOver.Reset(); }

void Background::DestroyObjImmediatly() {
    if (!gameObject || gameObject->PendingDestroy()) return;
    eng::Destroy(gameObject);
}

eng::Routine Background::CheckOutOfBoundry(float margin) {
    while (!GameData::IsBelowScreen(*gameObject, margin)) co_await eng::NextFrame();
    DestroyObjImmediatly();
}
