#pragma once
// A component lives on one scene object, which owns it.
//
// Pointers: a raw pointer held beyond the current frame may only name a component of the same
// object (gameObject->GetComponent<T>() cached in Awake), since the two go together. Anything on
// another object, children included, is held as a Ref<T>, which tests false once it is destroyed.
#include "platform/engine/Object.h"

namespace eng {

class GameObject;

class Component : public Object {
  public:
    ~Component() override = default;

    // Set by the engine when the component is added; never changes.
    GameObject* gameObject = nullptr;

    // Called once right after the component is attached to its object.
    virtual void OnAttached() {}
    // Engine components (colliders, drawers, sources) follow the owner's visibility here.
    virtual void OnHierarchyActiveChanged(bool /*active*/) {}
    // Called once before the component is deleted, after behaviours' OnDestroy.
    virtual void OnRemoved() {}
};

} // namespace eng
