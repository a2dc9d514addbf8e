/*
 * Runs the pickup from its effect to its removal, which collecting and scrolling out share.
 */
#include "field/Diamond.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/render/ParticleSystem.h"

const eng::Schema<DiamondSettings>& DiamondSettingsSchema() {
    using S = DiamondSettings;
    static const auto schema = [] {
        eng::Schema<S> s("Diamond");
        s.Float("size", &S::size, 0.1f, 10.0f);
        return s;
    }();
    return schema;
}

void Diamond::Start() {
    // Must come before the out-of-bounds check, which waits until the pickup is half this height
    // below the screen.
    MeasureSize();
    if (eng::ParticleSystem* effect = effectParticalSystem.Get()) effect->Play();
    StartOutOfBoundryCheck();
}

void Diamond::DestroyObjImmediately() {
    if (!gameObject || gameObject->PendingDestroy()) return;
    eng::Destroy(gameObject);
}
