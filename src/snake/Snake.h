#pragma once
// The snake's head: the one object the player steers and the one that touches the play field.
// Each physics step it climbs at the run's speed (held while CameraScript::isStopped) and slides by
// the finger's horizontal movement, refusing a step that would put an edge past a screen edge.
// Contacts that begin are dispatched on the other object's ColliderType; it shows the snake's real
// length in a text above it.
//
// Contacts: the head is a dynamic body with a solid collider. A solid block stops it (collision
// contact); balls, liquid power-ups and game killers may be solid or triggers — both kinds of begin
// contact go through the same dispatch, so a pickup made a trigger never holds the head back.
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/input/Input.h"
#include "snake/SnakeSettings.h"

namespace eng {
class Rigidbody2D;
class SpriteRenderer;
class TextMesh;
} // namespace eng

class Snake : public eng::Behaviour, public SnakeSettings {
  public:
    static Snake* instance;

    // Set by the head's template: the child that draws the head (the snake manager jiggles it while
    // paying) and the count text.
    eng::Ref<eng::GameObject> snakeHeadVisual;
    eng::Ref<eng::TextMesh> textOnObj;

    eng::Vec3 snakeOriginalPos;                    // home, restored at run start and game over
    eng::Touch touchFirstFinger;                   // the last single touch read
    float deltaMagnitudeForSliding = 0;            // sideways move of the current step; 0 between steps
    eng::RoutineList routines;                     // stopped at game over
    eng::Vec2 _sizeOfObj;                          // the head's own sprite bounds, measured at start
    eng::Ref<eng::SpriteRenderer> _spriteRenderer; // the visual's drawer; tinted by game over and blink
    eng::Rigidbody2D* _rigidBody = nullptr;
    eng::Ref<eng::GameObject> currentCollidedObj; // the other object of the latest dispatched contact
    float speed = 0;                              // vertical speed of the latest step, units per second

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;
    void OnCollisionEnter(eng::GameObject& other) override;
    void OnCollisionExit(eng::GameObject& other) override;
    void OnTriggerEnter(eng::GameObject& other) override;
    void OnTriggerExit(eng::GameObject& other) override;

    void ResetValues();
    void OnGameOver();
    void ContinueGame();
    void EnableSnakeHead();
    void DisableSnakeHead();

    // textGap as a vector (missing entries are 0).
    eng::Vec3 TextGap() const;
    // World units per second of sideways movement per pixel of finger movement per frame: the
    // designer's slidingSpeed (reference pixels) times the player's saved steering sensitivity, read each
    // step.
    float SlideGain() const;

  private:
    void DispatchContact(eng::GameObject& other, bool trigger);
    void ContactEnded(eng::GameObject& other);
    void SetCountText();
    eng::Routine UprightRoutine();
    eng::Subscription _onPlayMode, _onGameOver, _onContinue;
};
