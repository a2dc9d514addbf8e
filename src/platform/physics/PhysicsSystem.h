#pragma once
// Runs the physics step of the frame loop and dispatches contacts to behaviours after it.
#include <memory>

#include "platform/physics/PhysicsWorld.h"

namespace eng {

class PhysicsSystem {
  public:
    static PhysicsWorld& World();
    // A fresh world (tests, scene teardown). Every collider must be gone first.
    static void ResetWorld();
    // Sync bodies, step, copy dynamic bodies back to their objects, dispatch the step's contacts.
    static void Step(float dt);
    // Dispatches contacts recorded outside a step (a collider removed or disabled by the game).
    static void DispatchPending();
};

} // namespace eng
