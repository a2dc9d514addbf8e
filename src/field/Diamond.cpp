#include "field/Diamond.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

void Diamond::DestroyObjImmediately() {
    if (!gameObject || gameObject->PendingDestroy()) return;
    eng::Destroy(gameObject);
}
