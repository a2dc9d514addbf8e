/*
 * Drives one physics step and turns the contacts it records into calls on the behaviours of both
 * objects. Bodies prepare first, colliders then sync to them, the world steps, and the bodies take
 * their results back before any handler hears of the step's contacts. The world and the
 * dispatching flag are shared static state, created on first use.
 */
#include "platform/physics/PhysicsSystem.h"

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/ComponentList.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace eng {
namespace {
// The world and whether its contacts are being handed out.
struct Physics {
    std::unique_ptr<PhysicsWorld> world = std::make_unique<PhysicsWorld>();
    bool dispatching = false;
};
Physics& S() {
    static Physics physics;
    return physics;
}
std::unique_ptr<PhysicsWorld>& WorldPtr() { return S().world; }

enum class Kind { CollisionEnter, CollisionExit, TriggerEnter, TriggerExit };

// Targets are gathered before any handler runs, so handlers may change the component list; each
// target is checked again just before its call.
void Send(GameObject& to, GameObject& other, Kind kind) {
    std::vector<Ref<Behaviour>> targets;
    for (auto& c : to.Components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) targets.emplace_back(b);
    Ref<GameObject> otherRef(&other);
    for (auto& r : targets) {
        Behaviour* b = r.Get();
        if (!b || !otherRef || !b->IsActiveAndEnabled()) continue;
        switch (kind) {
        case Kind::CollisionEnter: b->OnCollisionEnter(other); break;
        case Kind::CollisionExit: b->OnCollisionExit(other); break;
        case Kind::TriggerEnter: b->OnTriggerEnter(other); break;
        case Kind::TriggerExit: b->OnTriggerExit(other); break;
        }
    }
}

void Dispatch(const std::vector<ContactRecord>& records) {
    for (const auto& r : records) {
        Collider2D* a = Collider2D::FromUserData(r.userA);
        Collider2D* b = Collider2D::FromUserData(r.userB);
        // A record holds user data, not pointers, so a contact whose collider no longer resolves
        // is dropped here.
        if (!a || !b || !a->gameObject || !b->gameObject) continue;
        Ref<GameObject> ga(a->gameObject), gb(b->gameObject);
        // The sensor flag is set when either collider is a sensor, so both sides get the trigger
        // call.
        const Kind kind = r.sensor ? (r.begin ? Kind::TriggerEnter : Kind::TriggerExit)
                                   : (r.begin ? Kind::CollisionEnter : Kind::CollisionExit);
        Send(*ga, *gb, kind);
        // The first object's handlers may have destroyed either object.
        if (ga && gb) Send(*gb, *ga, kind);
    }
}
} // namespace

PhysicsWorld& PhysicsSystem::World() { return *WorldPtr(); }

// Ids start over in the new world, so one kept from the old world could name a different body.
void PhysicsSystem::ResetWorld() { WorldPtr() = std::make_unique<PhysicsWorld>(); }

void PhysicsSystem::Step(float dt) {
    // Copies: a sync may not add or remove components, but stay safe against it.
    auto bodies = ComponentList<Rigidbody2D>::All();
    for (auto* rb : bodies)
        if (rb->gameObject && rb->gameObject->ActiveInHierarchy()) rb->BeforeStep(dt);
    auto colliders = ComponentList<Collider2D>::All();
    for (auto* c : colliders) c->Sync();
    DispatchPending(); // end contacts of colliders the sync switched off
    World().Step(dt);
    // Fetched anew, because handlers run by DispatchPending may have changed the list.
    for (auto* rb : ComponentList<Rigidbody2D>::All())
        if (rb->gameObject && rb->gameObject->ActiveInHierarchy()) rb->AfterStep();
    S().dispatching = true;
    // TakeContacts empties the world's list, so contacts that handlers cause collect there for the
    // next dispatch.
    Dispatch(World().TakeContacts());
    S().dispatching = false;
}

void PhysicsSystem::DispatchPending() {
    // A handler that disables a collider gets its end contacts with the next dispatch, not nested.
    if (S().dispatching) return;
    S().dispatching = true;
    Dispatch(World().TakeContacts());
    S().dispatching = false;
}

} // namespace eng
