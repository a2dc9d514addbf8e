#pragma once
// A numbered ball: the head gains `number` body nodes when it collects it. Its number is drawn at
// start from the generator's current ball range and shown on it; it removes itself, with its text,
// once its top edge is below the bottom of the screen.
//
// Magnet pull: when a magnet's attraction area (tag magnetEffect) enters the ball's trigger, the
// ball switches its collider off (the head can no longer collect it), steps towards the area each
// frame and is credited to the snake when it arrives within 0.3 units or the area is gone.
#include "field/FieldObject.h"
#include "field/NodeIncreaserPowerUpSettings.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace eng {
class Collider2D;
class TextMesh;
} // namespace eng

class NodeIncreaserPowerUp : public FieldObject {
  public:
    static constexpr float kCreditDistance = 0.3f; // world units
    static constexpr float kPullStep = 2.0f;       // world units per frame, not scaled by frame time
    static constexpr float kTextLead = 0.02f;      // the text runs this much further ahead

    eng::Ref<eng::TextMesh> textOnObj; // the number, an object of its own; set by the template
    int number = 1;                    // nodes the snake gains
    // True when `number` is already chosen; otherwise the ball draws its own at start. The ball
    // template sets false; a ball put together by hand keeps the number it was given.
    bool numberSetManually = true;
    bool isPulled = false; // a magnet is pulling it in

    void Start() override;
    void OnTriggerEnter(eng::GameObject& other) override;

    // Collected, credited or scrolled out: removes the text and the ball.
    void DestroyObjImmediately();
    eng::Routine MoveToMagnet(eng::Ref<eng::GameObject> magnet);

  private:
    void RemoveFromField() override { DestroyObjImmediately(); }
};
