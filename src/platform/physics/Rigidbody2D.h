#pragma once
// A dynamic body (no gravity, no rotation) that the game moves to a target each physics step.
// Solid colliders on its object are blocked by other solids; triggers pass and still report.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace eng {

class Rigidbody2D : public Component {
  public:
    Rigidbody2D();
    ~Rigidbody2D() override;

    // Moves towards target during the next physics step, stopping at solids in the way.
    void MovePosition(Vec2 target);
    Vec2 Position() const;

    // Engine side.
    uint32_t BodyId();
    void BeforeStep(float dt);
    void AfterStep();
    void OnRemoved() override;
    void OnHierarchyActiveChanged(bool active) override;

  private:
    uint32_t _body = 0;
    bool _hasTarget = false;
    Vec2 _target;
    Vec3 _synced; // object position as of the last sync, to notice teleports by the game
};

} // namespace eng
