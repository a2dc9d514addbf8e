#include "field/PolygoneObstecal.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

void PolygoneObstecal::DecreaseTextOnObj() {
    if (number - 1 >= 1) --number;
}

void PolygoneObstecal::DestroyObj() { eng::Destroy(gameObject); }

void PolygoneObstecal::DestroyObjImmediately() {
    if (!gameObject || gameObject->PendingDestroy()) return;
    DestroyObj();
}
