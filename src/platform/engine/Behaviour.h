#pragma once
// Game logic components. The frame loop calls them in this order each frame: FixedUpdate (per
// physics step) and the contacts of that step, Start of new behaviours, Update, routines, LateUpdate.
//   Awake     once, when the object is first active (at creation for an active object; for objects
//             built by a template, after the template has set every field)
//   OnEnable  each time the object becomes active (and the behaviour is enabled)
//   Start     once, before the first Update, in the first frame the behaviour is active
//   OnDisable each time it stops being active; OnDestroy once, when it is destroyed
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"

namespace eng {

class Behaviour : public Component {
  public:
    ~Behaviour() override = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnCollisionEnter(GameObject& /*other*/) {}
    virtual void OnCollisionExit(GameObject& /*other*/) {}
    virtual void OnTriggerEnter(GameObject& /*other*/) {}
    virtual void OnTriggerExit(GameObject& /*other*/) {}

    // Enabled and on an active object.
    bool IsActiveAndEnabled() const;
    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);

    // Starts a routine owned by this behaviour; it runs at once up to its first wait. A behaviour on
    // a hidden object cannot start routines (an empty handle is returned and the routine dropped).
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle) { handle.Stop(); }
    void StopAllRoutines() { _routines.StopAll(); }
    RoutineScheduler& Routines() { return _routines; }

  private:
    friend class Scene;
    friend class GameObject;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _enableCalled = false; // OnEnable ran without a matching OnDisable
    RoutineScheduler _routines;
};

} // namespace eng
