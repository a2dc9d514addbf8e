#pragma once
// Spins its object about the object's own y axis at 100 degrees per second. The play field is flat,
// so a turn about y shows as the object's width narrowing and widening (a coin turning); the x angle
// narrows its height the same way, and the z angle is the object's ordinary rotation.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"

class Rotate : public eng::Behaviour {
  public:
    static constexpr float kDegreesPerSecond = 100.0f;

    // Euler angles in degrees. x and y may be preset by the template; z is read from the object at
    // start.
    eng::Vec3 angle;

    void Start() override;
    void Update() override;

  private:
    void Apply();
    eng::Vec3 _recorded;  // the angles at start
    eng::Vec3 _baseScale; // the object's scale at start, the scale at angle 0
};
