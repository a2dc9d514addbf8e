#pragma once
// Box and circle colliders. On an object with a Rigidbody2D they ride its body; otherwise they
// get a static body that follows the object's world position. Sizes are in world units at scale 1
// and scale with the object. A hidden object's colliders are off.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace eng {

class Collider2D : public Component {
  public:
    Collider2D();
    ~Collider2D() override;

    bool isTrigger = false;
    Vec2 offset;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);

    // Engine side: keep the physics fixture in step with fields, scale, visibility and position.
    void Sync();
    void OnRemoved() override;
    void OnHierarchyActiveChanged(bool active) override;
    static Collider2D* FromUserData(uint64_t userData);

  protected:
    virtual bool ShapeChanged(Vec3 scale) const = 0;
    virtual uint32_t CreateShape(uint32_t body, Vec3 scale, uint64_t userData) = 0;

  private:
    void DestroyFixture();
    uint64_t UserData() const;
    bool _enabled = true;
    uint32_t _fixture = 0;
    uint32_t _ownBody = 0; // static body when the object has no Rigidbody2D
    uint32_t _attachedBody = 0;
    bool _builtTrigger = false;
    Vec2 _builtOffset;
    Vec3 _builtScale;
    Vec3 _bodyPosition;
    float _bodyRotation = 0;
};

class BoxCollider2D : public Collider2D {
  public:
    Vec2 size{1, 1};

  protected:
    bool ShapeChanged(Vec3 scale) const override;
    uint32_t CreateShape(uint32_t body, Vec3 scale, uint64_t userData) override;

  private:
    Vec2 _builtSize;
};

class CircleCollider2D : public Collider2D {
  public:
    float radius = 0.5f;

  protected:
    bool ShapeChanged(Vec3 scale) const override;
    uint32_t CreateShape(uint32_t body, Vec3 scale, uint64_t userData) override;

  private:
    float _builtRadius = 0;
};

} // namespace eng
