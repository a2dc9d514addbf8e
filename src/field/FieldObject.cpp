/*
 * Shared removal logic: a per-frame position check and a game-over subscription both end in the
 * subclass's RemoveFromField.
 */
#include "field/FieldObject.h"

#include "flow/GameData.h"
#include "flow/GamePlayManager.h"
#include "platform/engine/GameObject.h"

void FieldObject::OnDestroy() { _onGameOver.Reset(); }

void FieldObject::MeasureSize() { _sizeOfObj = GameData::SizeOfObj(*gameObject).XY(); }

eng::Routine FieldObject::CheckOutOfBoundry(float margin) {
    while (!GameData::IsBelowScreen(*gameObject, margin)) co_await eng::NextFrame();
    RemoveFromField();
}

// MeasureSize must have run before this; a height of 2 gives a margin of 1.
void FieldObject::StartOutOfBoundryCheck() { StartRoutine(CheckOutOfBoundry(0.5f * _sizeOfObj.y)); }

void FieldObject::RemoveAtGameOver() {
    _onGameOver = GamePlayManager::onGameOverEvent.Subscribe([this] { RemoveFromField(); });
}
