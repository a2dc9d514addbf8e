#pragma once
// The orthographic play-field camera. Its object's position is the centre of the view.
#include "platform/engine/Behaviour.h"
#include "platform/engine/Color.h"
#include "platform/engine/Math.h"

namespace eng {

class Camera : public Component {
  public:
    Camera();
    ~Camera() override;

    float orthographicSize = 5; // half the visible height, world units
    Color backgroundColor{0.1f, 0.1f, 0.15f, 1};
    // Bands beside a play area narrower than the window (a landscape window) show the sprites up to
    // this sorting order (the field's background) repeated sideways under the shade, instead of
    // plain bars. Off unless the game turns it on.
    bool sideBandsShowBackground = false;
    int sideBandsUpToOrder = -100;
    Color sideBandShade{0.0f, 0.0f, 0.02f, 0.45f};

    // Drawn only: the world is drawn as if the camera stood this far (world units) from where it
    // is. Screen-to-world conversion, the screen edges and everything the game reads ignore it, so a
    // shake never moves anything that plays.
    Vec2 drawOffset{0, 0};
    // A hit-stop that only the player sees: a window keeps showing its last picture for `seconds`
    // (at most 0.2) of real time while the game runs on, so nothing that plays changes.
    void HoldPicture(double seconds);
    bool HoldingPicture() const;

    float Aspect() const; // width / height of the play area
    int PixelWidth() const;
    int PixelHeight() const;
    // Screen pixels (origin bottom-left of the play area, z ignored) to world units.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    float PixelsPerUnit() const;

    // The first camera created, unless another was made main.
    static Camera* Main();
    void MakeMain();

  private:
    double _holdUntil = -1;
};

} // namespace eng
