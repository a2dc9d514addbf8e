/*
 * Ties a game object to a dynamic body in the physics world. BeforeStep sends the object's
 * position and any pending target to the world, and AfterStep copies the body's position back.
 * Both update _synced, so a difference found later means something else moved the object.
 */
#include "platform/physics/Rigidbody2D.h"

#include "platform/engine/ComponentList.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/PhysicsSystem.h"

namespace eng {

Rigidbody2D::Rigidbody2D() { ComponentList<Rigidbody2D>::Add(this); }
Rigidbody2D::~Rigidbody2D() { ComponentList<Rigidbody2D>::Remove(this); }

// Creates the body on first use; the result stays 0 while there is no game object.
uint32_t Rigidbody2D::BodyId() {
    if (_body == 0 && gameObject) {
        const Vec3 p = gameObject->Position();
        _body = PhysicsSystem::World().CreateBody(BodyKind::Dynamic, {p.x, p.y}, 0);
        _synced = p;
    }
    return _body;
}

// A second call before the step replaces the first target.
void Rigidbody2D::MovePosition(Vec2 target) {
    _hasTarget = true;
    _target = target;
}

Vec2 Rigidbody2D::Position() const { return gameObject->Position().XY(); }

void Rigidbody2D::BeforeStep(float dt) {
    const uint32_t body = BodyId();
    auto& world = PhysicsSystem::World();
    const Vec3 p = gameObject->Position();
    if (!(p == _synced)) {
        // The game placed the object itself (home position, continue): teleport and wake the body.
        world.SetTransform(body, {p.x, p.y}, 0);
        _synced = p;
    }
    if (_hasTarget) {
        world.MoveTo(body, {_target.x, _target.y}, dt);
        _hasTarget = false;
    } else {
        world.SetVelocity(body, {0, 0});
    }
}

void Rigidbody2D::AfterStep() {
    if (_body == 0) return;
    const PVec2 b = PhysicsSystem::World().GetPosition(_body);
    // Physics owns only x and y; the object's z survives the copy.
    Vec3 p = gameObject->Position();
    p.x = b.x;
    p.y = b.y;
    gameObject->SetPosition(p);
    // Without this, the next BeforeStep would take the physics movement for a teleport.
    _synced = p;
}

void Rigidbody2D::OnRemoved() {
    if (_body) PhysicsSystem::World().DestroyBody(_body);
    _body = 0;
    PhysicsSystem::DispatchPending();
}

void Rigidbody2D::OnHierarchyActiveChanged(bool active) {
    // Colliders switch themselves off; the body only stops.
    if (!active && _body) PhysicsSystem::World().SetVelocity(_body, {0, 0});
}

} // namespace eng
