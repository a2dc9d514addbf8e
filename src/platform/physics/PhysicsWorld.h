#pragma once
// The low-level 2-D physics world: bodies and their box and circle colliders, addressed by ids, over
// Box2D with no gravity. It knows nothing of scene objects; the collider components own ids and pass
// their own user data, which comes back in the contact records.
//
// Units: positions, sizes and offsets are world units, velocities units per second, angles degrees,
// times seconds. Box2D caps a body's travel at 2 units per step, so a MoveTo farther than that takes
// more than one step.
//
// Ids: 0 is never a valid id. Ids are not reused within one world, so a stale id can never reach a
// newer body or collider; every call given an id that does not exist (any more) does nothing and the
// getters return zero / false.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace eng {

struct PVec2 {
    float x = 0, y = 0;
};

// Static bodies never move by themselves and never contact each other (not even through sensors);
// anything that must touch something is Dynamic.
enum class BodyKind { Static, Dynamic };

// One contact that began or ended between two colliders. userA and userB are the user data given to
// AddBox/AddCircle; which of the two comes first is arbitrary. sensor is true when either collider is a
// sensor.
struct ContactRecord {
    uint64_t userA = 0, userB = 0;
    bool begin = false;
    bool sensor = false;
};

class PhysicsWorld {
  public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // A dynamic body has gravity scale 0 and fixed rotation, is never a bullet and never sleeps (a
    // sleeping body gets no contacts). Non-finite inputs are replaced by 0.
    uint32_t CreateBody(BodyKind kind, PVec2 position, float angleDegrees);
    // Also removes its colliders; their touching contacts end (recorded).
    void DestroyBody(uint32_t body);

    // Colliders are frictionless and have density 1. Half sizes and radii are clamped to a small
    // positive minimum (a zero-area box would abort Box2D), so a collider scaled to nothing still
    // exists. Returns 0 when the body does not exist.
    uint32_t AddBox(uint32_t body, float halfWidth, float halfHeight, PVec2 offset, bool sensor,
                    uint64_t userData);
    uint32_t AddCircle(uint32_t body, float radius, PVec2 offset, bool sensor, uint64_t userData);
    // Its touching contacts end (recorded).
    void RemoveCollider(uint32_t collider);
    // Disabling ends the collider's touching contacts at once (recorded); re-enabling lets contacts
    // begin again from the next Step. Colliders start enabled.
    void SetColliderEnabled(uint32_t collider, bool enabled);
    bool IsColliderEnabled(uint32_t collider) const;
    // Changes the shape in place: contacts that still touch continue without end/begin records, those
    // that no longer touch end in the next Step, new overlaps begin in the next Step. Resizing a
    // disabled collider takes effect when it is enabled. A box resize of a circle (and vice versa) is
    // ignored.
    void ResizeBox(uint32_t collider, float halfWidth, float halfHeight, PVec2 offset);
    void ResizeCircle(uint32_t collider, float radius, PVec2 offset);

    // Teleports (no sweep, so it can jump over things) and wakes the body; contacts at the new place
    // are found in the next Step.
    void SetTransform(uint32_t body, PVec2 position, float angleDegrees);
    // Dynamic bodies: sets the velocity that reaches target in the next Step of length dt; solids on
    // the way block it, sensors do not. The velocity is cleared after that Step, so the body stops
    // unless moved again. Static bodies are teleported instead. dt <= 0 does nothing.
    void MoveTo(uint32_t body, PVec2 target, float dt);
    // A lasting velocity for a dynamic body (ignored for static ones); cancels a pending MoveTo.
    void SetVelocity(uint32_t body, PVec2 v);
    PVec2 GetPosition(uint32_t body) const;
    float GetAngleDegrees(uint32_t body) const;

    // One fixed step (8 velocity and 3 position iterations). dt <= 0 does nothing.
    void Step(float dt);

    // Contacts that began or ended since the last call, in the order they happened, including the ends
    // raised by RemoveCollider, DestroyBody and SetColliderEnabled(false). Nothing is ever called back
    // from inside Box2D: the caller dispatches these records, and may create, destroy or move bodies
    // while doing so.
    std::vector<ContactRecord> TakeContacts();

    size_t BodyCount() const;
    size_t ColliderCount() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace eng
