#include "platform/physics/PhysicsWorld.h"

#include "platform/engine/ExactMath.h"
#include "platform/engine/Log.h"

#include <box2d/box2d.h>

#include <cassert>
#include <cmath>
#include <string>
#include <unordered_map>

namespace eng {

namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr float kDegreesToRadians = b2_pi / 180.0f;
// Box2D asserts on a zero-area polygon; one linear slop is far below anything visible.
constexpr float kMinExtent = b2_linearSlop;

enum class ShapeKind { Box, Circle };

// Holds the full shape description, not just the fixture, so a disabled collider can be resized
// and later rebuilt from it.
struct ColliderEntry {
    uint32_t body = 0;
    ShapeKind shape = ShapeKind::Box;
    float halfWidth = 0, halfHeight = 0; // box
    float radius = 0;                    // circle
    PVec2 offset;
    bool sensor = false;
    uint64_t userData = 0;
    b2Fixture* fixture = nullptr; // null while disabled
};

// Box2D turns a body's angle into a rotation with the C library's sinf and cosf, whose last bits
// differ between builds, and a run must replay alike on all of them. So Box2D's bodies stay at angle 0
// and the body's rotation is put into its shapes, turned with the engine's exact functions.
struct BodyEntry {
    b2Body* body = nullptr;
    float degrees = 0; // the body's rotation, as set
    float cos = 1, sin = 0;
    // DestroyBody uses this list to drop the entries of fixtures that Box2D destroys with the
    // body.
    std::vector<uint32_t> colliders;
    bool movedToTarget = false; // a MoveTo velocity that Step clears
};

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }
PVec2 Finite(PVec2 v) { return {Finite(v.x), Finite(v.y)}; }
// The comparison also sends zero and negative sizes to the minimum, so a box scaled to 0 becomes a
// sliver instead of an assert.
float Extent(float v) { return std::isfinite(v) && v > kMinExtent ? v : kMinExtent; }
b2Vec2 ToB2(PVec2 v) { return {v.x, v.y}; }

b2Vec2 Turned(const BodyEntry& b, b2Vec2 v) { return {b.cos * v.x - b.sin * v.y, b.sin * v.x + b.cos * v.y}; }

void Turn(BodyEntry& b, float degrees) {
    b.degrees = degrees;
    const float a = degrees * kDegreesToRadians;
    b.cos = degrees == 0 ? 1.0f : ExactCos(a);
    b.sin = degrees == 0 ? 0.0f : ExactSin(a);
}

// The collider's shape in its body's frame, turned by the body's rotation (as SetAsBox with an angle
// would, with the exact rotation).
void Shape(const BodyEntry& b, const ColliderEntry& c, b2PolygonShape& box) {
    box.SetAsBox(c.halfWidth, c.halfHeight);
    for (int i = 0; i < box.m_count; ++i) {
        box.m_vertices[i] = Turned(b, box.m_vertices[i] + ToB2(c.offset));
        box.m_normals[i] = Turned(b, box.m_normals[i]);
    }
    box.m_centroid = Turned(b, ToB2(c.offset));
}
void Shape(const BodyEntry& b, const ColliderEntry& c, b2CircleShape& circle) {
    circle.m_radius = c.radius;
    circle.m_p = Turned(b, ToB2(c.offset));
}

// Counts up, skipping 0 because it means failure and, once the counter has wrapped round, ids
// still in use. An old id therefore does not name a new object until the counter has gone all the
// way round.
template <class Map> uint32_t NextId(uint32_t& counter, const Map& map) {
    do {
        ++counter;
    } while (counter == 0 || map.contains(counter));
    return counter;
}

} // namespace

struct PhysicsWorld::Impl : b2ContactListener {
    // The world is declared last so it is destroyed first, while the maps its callbacks read still exist.
    std::unordered_map<uint32_t, BodyEntry> bodies;
    std::unordered_map<uint32_t, ColliderEntry> colliders;
    // Bodies given a velocity by MoveTo since the last step. An id may be stale or listed twice;
    // Step checks the body and its flag before acting.
    std::vector<uint32_t> movedBodies;
    std::vector<ContactRecord> records;
    uint32_t lastBodyId = 0;
    uint32_t lastColliderId = 0;
    b2World world{b2Vec2(0.0f, 0.0f)};

    Impl() { world.SetContactListener(this); }
    // Runs before the members are destroyed, so the world cannot call back into an Impl that is
    // being torn down.
    ~Impl() override { world.SetContactListener(nullptr); }

    // Called by Box2D inside Step and inside our own destroy calls: only record, never touch the world.
    void BeginContact(b2Contact* contact) override { Record(contact, true); }
    void EndContact(b2Contact* contact) override { Record(contact, false); }

    // Translates both fixtures to their userData at once, because the entries may be erased by the
    // time the record is read. A pair with a sensor on either side counts as a sensor contact.
    void Record(b2Contact* contact, bool begin) {
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        auto ca = colliders.find(static_cast<uint32_t>(a->GetUserData().pointer));
        auto cb = colliders.find(static_cast<uint32_t>(b->GetUserData().pointer));
        if (ca == colliders.end() || cb == colliders.end()) return;
        records.push_back({ca->second.userData, cb->second.userData, begin, a->IsSensor() || b->IsSensor()});
    }

    // Every mutation goes through here. The listener never calls out, so the world can only be locked if
    // someone reached this object from inside a step; refuse rather than let Box2D abort.
    bool Unlocked(const char* call) const {
        if (!world.IsLocked()) return true;
        Log::Error(std::string("PhysicsWorld::") + call + " called during the physics step; ignored");
        // A string literal is never null, so the negated one is false and stops builds that keep
        // asserts. Other builds go on to return false, and the caller drops the call.
        assert(!"PhysicsWorld mutated during the physics step");
        return false;
    }

    BodyEntry* FindBody(uint32_t id) {
        auto it = bodies.find(id);
        return it == bodies.end() ? nullptr : &it->second;
    }
    const BodyEntry* FindBody(uint32_t id) const {
        auto it = bodies.find(id);
        return it == bodies.end() ? nullptr : &it->second;
    }
    ColliderEntry* FindCollider(uint32_t id) {
        auto it = colliders.find(id);
        return it == colliders.end() ? nullptr : &it->second;
    }

    void CreateFixture(uint32_t id, ColliderEntry& c) {
        b2FixtureDef def;
        def.density = 1.0f;
        def.friction = 0.0f; // a body pressed on a wall must still slide along it
        def.restitution = 0.0f;
        def.isSensor = c.sensor;
        def.userData.pointer = id;
        b2PolygonShape box;
        b2CircleShape circle;
        BodyEntry& b = bodies.at(c.body);
        if (c.shape == ShapeKind::Box) {
            Shape(b, c, box);
            def.shape = &box;
        } else {
            Shape(b, c, circle);
            def.shape = &circle;
        }
        c.fixture = b.body->CreateFixture(&def);
    }

    // Reshapes the live fixture without destroying it, so its contacts survive. Box2D has no call for a
    // changed shape; re-setting the body's transform refreshes the broad-phase bounds of its fixtures.
    void Reshape(ColliderEntry& c, bool refresh = true) {
        if (!c.fixture) return;
        b2Shape* shape = c.fixture->GetShape();
        const BodyEntry& b = bodies.at(c.body);
        if (c.shape == ShapeKind::Box)
            Shape(b, c, *static_cast<b2PolygonShape*>(shape));
        else
            Shape(b, c, *static_cast<b2CircleShape*>(shape));
        if (!refresh) return;
        b2Body* body = c.fixture->GetBody();
        body->ResetMassData();
        body->SetTransform(body->GetPosition(), 0.0f);
    }

    // Shared end of AddBox and AddCircle; returns 0 when the body is unknown or the world is
    // locked. The entry is registered before its fixture is made, and c stays valid because
    // unordered_map does not move its elements.
    uint32_t AddCollider(uint32_t body, ColliderEntry entry) {
        if (!FindBody(body) || !Unlocked("AddCollider")) return 0;
        const uint32_t id = NextId(lastColliderId, colliders);
        ColliderEntry& c = colliders.emplace(id, entry).first->second;
        c.body = body;
        CreateFixture(id, c);
        bodies.at(body).colliders.push_back(id);
        return id;
    }
};

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() = default;

uint32_t PhysicsWorld::CreateBody(BodyKind kind, PVec2 position, float angleDegrees) {
    if (!_impl->Unlocked("CreateBody")) return 0;
    b2BodyDef def;
    def.type = kind == BodyKind::Dynamic ? b2_dynamicBody : b2_staticBody;
    def.position = ToB2(Finite(position));
    def.angle = 0.0f; // the rotation goes into the shapes
    def.gravityScale = 0.0f;
    def.fixedRotation = true;
    def.bullet = false;
    def.allowSleep = false; // a sleeping body gets no contacts
    def.awake = true;
    const uint32_t id = NextId(_impl->lastBodyId, _impl->bodies);
    BodyEntry& b = _impl->bodies[id];
    b.body = _impl->world.CreateBody(&def);
    Turn(b, Finite(angleDegrees));
    return id;
}

void PhysicsWorld::DestroyBody(uint32_t body) {
    auto it = _impl->bodies.find(body);
    if (it == _impl->bodies.end() || !_impl->Unlocked("DestroyBody")) return;
    // The colliders stay registered until Box2D has raised the end contacts, which name them.
    _impl->world.DestroyBody(it->second.body);
    for (uint32_t collider : it->second.colliders) _impl->colliders.erase(collider);
    // The id may still be in movedBodies; Step skips it when FindBody returns null.
    _impl->bodies.erase(it);
}

uint32_t PhysicsWorld::AddBox(uint32_t body, float halfWidth, float halfHeight, PVec2 offset, bool sensor,
                              uint64_t userData) {
    ColliderEntry c;
    c.shape = ShapeKind::Box;
    c.halfWidth = Extent(halfWidth);
    c.halfHeight = Extent(halfHeight);
    c.offset = Finite(offset);
    c.sensor = sensor;
    c.userData = userData;
    return _impl->AddCollider(body, c);
}

uint32_t PhysicsWorld::AddCircle(uint32_t body, float radius, PVec2 offset, bool sensor, uint64_t userData) {
    ColliderEntry c;
    c.shape = ShapeKind::Circle;
    c.radius = Extent(radius);
    c.offset = Finite(offset);
    c.sensor = sensor;
    c.userData = userData;
    return _impl->AddCollider(body, c);
}

void PhysicsWorld::RemoveCollider(uint32_t collider) {
    auto it = _impl->colliders.find(collider);
    if (it == _impl->colliders.end() || !_impl->Unlocked("RemoveCollider")) return;
    BodyEntry& body = _impl->bodies.at(it->second.body);
    if (it->second.fixture) body.body->DestroyFixture(it->second.fixture); // raises the end contacts
    std::erase(body.colliders, collider);
    // Erased last, since Record needs the entry to name the collider in its end contacts. The
    // fixture's removal must also come before this, as the iterator ends here.
    _impl->colliders.erase(it);
}

void PhysicsWorld::SetColliderEnabled(uint32_t collider, bool enabled) {
    ColliderEntry* c = _impl->FindCollider(collider);
    // Asking for the state it already has does nothing, so enabling twice cannot create a second
    // fixture.
    if (!c || (c->fixture != nullptr) == enabled || !_impl->Unlocked("SetColliderEnabled")) return;
    // A disabled collider has no fixture at all: destroying it ends its contacts now, in order, where a
    // filter change would only end them inside the next step.
    if (enabled) {
        _impl->CreateFixture(collider, *c);
    } else {
        // The entry stays in the map, so the end contacts raised by the destroy call can still be
        // named.
        b2Fixture* fixture = c->fixture;
        c->fixture = nullptr;
        _impl->bodies.at(c->body).body->DestroyFixture(fixture);
    }
}

bool PhysicsWorld::IsColliderEnabled(uint32_t collider) const {
    auto it = _impl->colliders.find(collider);
    return it != _impl->colliders.end() && it->second.fixture != nullptr;
}

void PhysicsWorld::ResizeBox(uint32_t collider, float halfWidth, float halfHeight, PVec2 offset) {
    ColliderEntry* c = _impl->FindCollider(collider);
    // A circle's id is ignored: Reshape casts the Box2D shape by the entry's kind, so the two must
    // agree.
    if (!c || c->shape != ShapeKind::Box || !_impl->Unlocked("ResizeBox")) return;
    c->halfWidth = Extent(halfWidth);
    c->halfHeight = Extent(halfHeight);
    c->offset = Finite(offset);
    _impl->Reshape(*c);
}

void PhysicsWorld::ResizeCircle(uint32_t collider, float radius, PVec2 offset) {
    ColliderEntry* c = _impl->FindCollider(collider);
    if (!c || c->shape != ShapeKind::Circle || !_impl->Unlocked("ResizeCircle")) return;
    c->radius = Extent(radius);
    c->offset = Finite(offset);
    _impl->Reshape(*c);
}

void PhysicsWorld::SetTransform(uint32_t body, PVec2 position, float angleDegrees) {
    BodyEntry* b = _impl->FindBody(body);
    if (!b || !_impl->Unlocked("SetTransform")) return;
    const float degrees = Finite(angleDegrees);
    if (degrees != b->degrees) {
        Turn(*b, degrees);
        for (uint32_t id : b->colliders)
            if (ColliderEntry* c = _impl->FindCollider(id)) _impl->Reshape(*c, false);
        b->body->ResetMassData();
    }
    // Also refreshes the broad-phase bounds of the reshaped fixtures.
    b->body->SetTransform(ToB2(Finite(position)), 0.0f);
    b->body->SetAwake(true);
}

void PhysicsWorld::MoveTo(uint32_t body, PVec2 target, float dt) {
    BodyEntry* b = _impl->FindBody(body);
    if (!b || !std::isfinite(dt) || dt <= 0.0f || !_impl->Unlocked("MoveTo")) return;
    const b2Vec2 to = ToB2(Finite(target));
    if (b->body->GetType() != b2_dynamicBody) {
        b->body->SetTransform(to, 0.0f);
        return;
    }
    const b2Vec2 v = (1.0f / dt) * (to - b->body->GetPosition());
    if (!v.IsValid()) return; // a dt so small the velocity overflows
    b->body->SetLinearVelocity(v);
    b->body->SetAwake(true);
    if (!b->movedToTarget) _impl->movedBodies.push_back(body);
    b->movedToTarget = true;
}

void PhysicsWorld::SetVelocity(uint32_t body, PVec2 v) {
    BodyEntry* b = _impl->FindBody(body);
    if (!b || b->body->GetType() != b2_dynamicBody || !_impl->Unlocked("SetVelocity")) return;
    b->body->SetLinearVelocity(ToB2(Finite(v)));
    b->body->SetAwake(true);
    // Cancels an earlier MoveTo, whose cleanup in Step would otherwise zero this velocity.
    b->movedToTarget = false;
}

PVec2 PhysicsWorld::GetPosition(uint32_t body) const {
    const BodyEntry* b = _impl->FindBody(body);
    if (!b) return {};
    const b2Vec2& p = b->body->GetPosition();
    return {p.x, p.y};
}

float PhysicsWorld::GetAngleDegrees(uint32_t body) const {
    const BodyEntry* b = _impl->FindBody(body);
    return b ? b->degrees : 0.0f;
}

// A zero, negative or non-finite dt leaves the world untouched, including pending MoveTo
// velocities, which then wait for the next real step.
void PhysicsWorld::Step(float dt) {
    if (!std::isfinite(dt) || dt <= 0.0f || !_impl->Unlocked("Step")) return;
    _impl->world.Step(dt, kVelocityIterations, kPositionIterations);
    for (uint32_t id : _impl->movedBodies) {
        BodyEntry* b = _impl->FindBody(id);
        if (!b || !b->movedToTarget) continue;
        // A MoveTo lasts one step; without this the body would drift on past its target.
        b->body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        b->movedToTarget = false;
    }
    _impl->movedBodies.clear();
}

std::vector<ContactRecord> PhysicsWorld::TakeContacts() {
    std::vector<ContactRecord> taken;
    // The swap leaves an empty list behind, so contacts raised while the caller works through
    // these collect separately for the next call.
    taken.swap(_impl->records);
    return taken;
}

size_t PhysicsWorld::BodyCount() const { return _impl->bodies.size(); }

// Disabled colliders count too, as their entries stay registered without a fixture.
size_t PhysicsWorld::ColliderCount() const { return _impl->colliders.size(); }

} // namespace eng
