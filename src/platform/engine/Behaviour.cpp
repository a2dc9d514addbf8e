/*
 * Switches a behaviour on and off and starts its routines, using _enableCalled to keep OnEnable
 * and OnDisable in matched pairs.
 */
#include "platform/engine/Behaviour.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace eng {

bool Behaviour::IsActiveAndEnabled() const {
    return _enabled && gameObject && gameObject->ActiveInHierarchy();
}

void Behaviour::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    // The new state is already stored, so a change made while hidden or before Awake is kept and
    // only the callback is skipped.
    if (!gameObject || !gameObject->ActiveInHierarchy() || !_awoken) return;
    if (enabled && !_enableCalled) {
        _enableCalled = true;
        OnEnable();
    } else if (!enabled && _enableCalled) {
        _enableCalled = false;
        OnDisable();
    }
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    if (!gameObject || !gameObject->ActiveInHierarchy()) {
        Log::Warning("routine not started: its object '" +
                     (gameObject ? gameObject->name : std::string("?")) + "' is hidden or destroyed");
        return {};
    }
    return _routines.Start(this, std::move(routine));
}

} // namespace eng
