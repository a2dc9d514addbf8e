#pragma once
// Drives the play-field camera (a behaviour on the camera's object). Fits the view to the world's
// width once, puts the camera home at every run start, and after all updates lifts it to keep a
// fixed vertical offset from the snake head: it never moves down or sideways by itself.
// Also holds `isStopped`, the flag with which the snake's climb is halted while it pays a block.
#include "field/CameraScriptSettings.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace eng {
class Camera;
}

class CameraScript : public eng::Behaviour, public CameraScriptSettings {
  public:
    static CameraScript* instance;

    // The first background tile, set by the scene: its sprite bounds are the world's width and its
    // position is the camera's home.
    eng::Ref<eng::GameObject> background;

    float leftWorldScreenBoundry = 0; // world x of the background's left edge, from Start
    float heightOfCameraInWorld = 0;  // visible height of the fitted camera, world units, from Start
    // True while a block is being paid: the head neither climbs nor takes new contacts. Set by the
    // paying routine; cleared when the contact ends, after a block is destroyed, at run start and on
    // continue.
    bool isStopped = false;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // Half-height := background width / (2 x aspect), then home.
    void ResizeCameraAccordingToWorldBoundry();
    // Camera at the background's x and y, keeping its own z.
    void RePositionToWorld();
    void ResetValues();
    void ContinueMoving();

  private:
    eng::Camera* _camera = nullptr;
    eng::Vec3 _home; // the background's position at Start, should the tile be gone later
    eng::Subscription _onPlayMode, _onContinue;
};
