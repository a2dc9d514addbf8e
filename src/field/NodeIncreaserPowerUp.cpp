#include "field/NodeIncreaserPowerUp.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

void NodeIncreaserPowerUp::DestroyObjImmediately() {
    if (!gameObject || gameObject->PendingDestroy()) return;
    eng::Destroy(gameObject);
}
