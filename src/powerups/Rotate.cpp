/*
 * Fakes a 3D turn on a flat object by scaling it with the cosines of its angles; Start records the
 * base that Apply scales from.
 */
#include "powerups/Rotate.h"

#include <cmath>

#include "platform/engine/ExactMath.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

void Rotate::Start() {
    angle.z = gameObject->LocalRotation();
    _recorded = angle;
    _baseScale = gameObject->LocalScale();
    Apply();
}

void Rotate::Update() {
    float y = angle.y + kDegreesPerSecond * eng::Time::DeltaTime();
    y = std::fmod(y, 360.0f); // keeps the angle small over a long run
    // Only y advances; x and z return to their starting values.
    angle = {_recorded.x, y, _recorded.z};
    Apply();
}

void Rotate::Apply() {
    // At 60 degrees the width is half; past 90 it turns negative, mirroring the object.
    const float cy = eng::ExactCos(angle.y * eng::kDegToRad);
    const float cx = eng::ExactCos(angle.x * eng::kDegToRad);
    gameObject->SetLocalScale({_baseScale.x * cy, _baseScale.y * cx, _baseScale.z});
    gameObject->SetLocalRotation(angle.z);
}
