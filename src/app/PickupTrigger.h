#pragma once
// The part every pickup template shares: a round trigger the head passes through, tagged with
// what it is, so the head (or the pickup itself) knows what it touched.
#include "field/GameCollider.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider2D.h"

inline void AddPickupTrigger(eng::GameObject& root, float radius, ColliderType type) {
    auto* circle = root.AddComponent<eng::CircleCollider2D>();
    circle->radius = radius;
    circle->isTrigger = true;
    root.AddComponent<GameCollider>()->colliderType = type;
}
