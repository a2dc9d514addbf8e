#pragma once
// A horizontal scroll view. Its object is the viewport (a UIRect whose children are clipped to it);
// `content` is a wider control inside it that the finger drags sideways. Positions and velocity are
// in the viewport's reference pixels; a positive velocity moves the content right, that is towards
// earlier items and a lower normalized position. After release the content glides on, its velocity
// falling by decelerationRate per second; past either end it springs back (Elastic: a drag past the
// end is damped, the return takes about `elasticity` seconds) or stops (Clamped). A drag begins once
// the finger has moved past UISystem's drag threshold and follows it from there; a finger going down
// on the view stops a glide. Hidden mid-drag, the view stops and fires onDragEnd as it hides.
// Everything runs on unscaled time, so the view works while the game is paused.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIPointerTarget.h"
#include "platform/ui/UIRect.h"

namespace eng {

class UIScrollView : public Behaviour, public UIPointerTarget {
  public:
    enum class Movement { Elastic, Clamped };

    Ref<UIRect> content;
    Movement movementType = Movement::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f; // fraction of the velocity left after one second
    UIEvent<> onDragBegin;
    UIEvent<> onDragEnd;

    // 0 with the content's left edge at the viewport's left, 1 with its right edge at the
    // viewport's right; beyond while stretched past an end. 0 when the content is not wider.
    float NormalizedPosition() const;
    // Moves the content there; values beyond 0..1 place it past the end (Elastic brings it back).
    // The velocity is left as it is.
    void SetNormalizedPosition(float position);
    // Only x moves the content; y is kept as set.
    Vec2 Velocity() const { return _velocity; }
    void SetVelocity(Vec2 velocity) { _velocity = velocity; }
    bool IsDragging() const { return _dragging; }

    void LateUpdate() override;
    void OnDisable() override;

    bool HandlesDrag() const override { return true; }
    void OnInitializePotentialDrag(const UIPointer&) override { _velocity.x = 0; }
    void OnBeginDrag(const UIPointer& p) override;
    void OnDrag(const UIPointer& p) override;
    void OnEndDrag(const UIPointer&) override;

  private:
    struct Bounds {
        float viewWidth = 0;
        float contentMin = 0, contentMax = 0; // content edges, relative to the viewport's left
        float pixelsPerUnit = 1;
    };
    bool GetBounds(Bounds& b) const;
    // How far the content must move to be inside the ends after moving by delta.
    float Offset(const Bounds& b, float delta) const;
    void MoveContent(float delta); // viewport reference pixels

    Vec2 _velocity{};
    bool _dragging = false;
    float _pointerStartX = 0; // play-area pixels
    float _contentStart = 0;
    float _previousMin = 0;
};

} // namespace eng
