/*
 * Keeps one physics fixture per collider in step with its game object. Setters and field writes do
 * not build anything; Sync, called for each listed collider before a physics step, compares the
 * fields with the _built copies and rebuilds the fixture when they differ. The fixture sits on the
 * Rigidbody2D's body if there is one, else on a static body owned here. Switching off takes effect
 * at once instead, and the resulting end contacts are dispatched straight away.
 */
#include "platform/physics/Collider2D.h"

#include <cmath>

#include "platform/engine/ComponentList.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody2D.h"

namespace eng {

Collider2D::Collider2D() { ComponentList<Collider2D>::Add(this); }
Collider2D::~Collider2D() { ComponentList<Collider2D>::Remove(this); }

// Generation in the high half, slot in the low half: slot 5 of generation 2 gives
// 0x0000000200000005. Contact records carry this number instead of a pointer, since the collider
// may be gone by the time they are dispatched.
uint64_t Collider2D::UserData() const { return (uint64_t(SlotGeneration()) << 32) | SlotIndex(); }

Collider2D* Collider2D::FromUserData(uint64_t userData) {
    Object* o = Object::Lookup(uint32_t(userData & 0xFFFFFFFFu), uint32_t(userData >> 32));
    // The cast is unchecked, so pass only values made by UserData.
    return static_cast<Collider2D*>(o);
}

void Collider2D::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    // Enabling needs no work here: with no fixture present, the next Sync builds one.
    if (!enabled) {
        DestroyFixture();
        PhysicsSystem::DispatchPending();
    }
}

// Removes the fixture and the own static body, never a Rigidbody2D's body. Zeroed ids mean none,
// so a second call does nothing.
void Collider2D::DestroyFixture() {
    auto& world = PhysicsSystem::World();
    if (_fixture) world.RemoveCollider(_fixture);
    _fixture = 0;
    if (_ownBody) world.DestroyBody(_ownBody);
    _ownBody = 0;
    _attachedBody = 0;
}

void Collider2D::Sync() {
    if (!gameObject) return;
    const bool wanted = _enabled && gameObject->ActiveInHierarchy() && !gameObject->PendingDestroy();
    if (!wanted) {
        // Not dispatched here: PhysicsSystem::Step does that once after all colliders are synced.
        if (_fixture) DestroyFixture();
        return;
    }
    auto& world = PhysicsSystem::World();
    const Vec3 scale = gameObject->LossyScale();
    Rigidbody2D* rb = gameObject->GetComponent<Rigidbody2D>();
    const uint32_t body = rb ? rb->BodyId() : (_ownBody ? _ownBody : 0);
    // The body check catches a Rigidbody2D whose body was replaced, which leaves the fixture id
    // pointing at a body that is gone.
    const bool rebuild = !_fixture || ShapeChanged(scale) || _builtTrigger != isTrigger ||
                         !(_builtOffset == offset) || !(_builtScale == scale) ||
                         (rb && body != _attachedBody);
    if (rebuild) {
        // An id that was already erased along with its body is ignored by RemoveCollider.
        if (_fixture) world.RemoveCollider(_fixture);
        _fixture = 0;
        uint32_t target = body;
        if (!rb && !_ownBody) {
            const Vec3 p = gameObject->Position();
            _ownBody = world.CreateBody(BodyKind::Static, {p.x, p.y}, gameObject->Rotation());
            _bodyPosition = p;
            _bodyRotation = gameObject->Rotation();
            target = _ownBody;
        }
        _fixture = CreateShape(target, scale, UserData());
        _attachedBody = target;
        _builtTrigger = isTrigger;
        _builtOffset = offset;
        _builtScale = scale;
    }
    if (_ownBody) {
        const Vec3 p = gameObject->Position();
        const float r = gameObject->Rotation();
        // The transform is written only after a move, so resting scenery costs two comparisons.
        if (!(p == _bodyPosition) || r != _bodyRotation) {
            world.SetTransform(_ownBody, {p.x, p.y}, r);
            _bodyPosition = p;
            _bodyRotation = r;
        }
    }
}

void Collider2D::OnRemoved() {
    DestroyFixture();
    PhysicsSystem::DispatchPending();
}

void Collider2D::OnHierarchyActiveChanged(bool active) {
    if (!active && _fixture) {
        DestroyFixture();
        PhysicsSystem::DispatchPending();
    }
}

// Scale is ignored because Sync compares it for all shapes.
bool BoxCollider2D::ShapeChanged(Vec3) const { return !(_builtSize == size); }

uint32_t BoxCollider2D::CreateShape(uint32_t body, Vec3 scale, uint64_t userData) {
    _builtSize = size;
    // Half extents must be positive, so a mirrored object works too: size 2 at scale -3 gives 3.
    // The offset keeps its sign and is mirrored with the object.
    return PhysicsSystem::World().AddBox(body, std::fabs(size.x * scale.x) / 2,
                                         std::fabs(size.y * scale.y) / 2,
                                         {offset.x * scale.x, offset.y * scale.y}, isTrigger, userData);
}

bool CircleCollider2D::ShapeChanged(Vec3) const { return _builtRadius != radius; }

uint32_t CircleCollider2D::CreateShape(uint32_t body, Vec3 scale, uint64_t userData) {
    _builtRadius = radius;
    // A circle cannot become an ellipse, so the larger axis wins: radius 0.5 at scale (2, -3)
    // gives 1.5.
    const float s = std::max(std::fabs(scale.x), std::fabs(scale.y));
    return PhysicsSystem::World().AddCircle(body, radius * s, {offset.x * scale.x, offset.y * scale.y},
                                            isTrigger, userData);
}

} // namespace eng
