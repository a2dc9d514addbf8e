/*
 * Computes world transforms by climbing the parent chain and passes visibility changes down the
 * tree. Only local values are stored, so moving a parent moves its subtree with nothing to
 * refresh. SetActive and SetParent both read the old visibility, make their change, then call
 * PropagateActive, which compares the two and tells components and children. The scene does the
 * ownership moves and runs behaviour activation.
 */
#include "platform/engine/GameObject.h"

#include <cassert>

#include "platform/engine/ExactMath.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Scene.h"

namespace eng {

GameObject::GameObject(Scene& scene, std::string objectName) : name(std::move(objectName)), _scene(scene) {}

GameObject::~GameObject() {
    // Children first, then our components; the scene has already run their OnDestroy.
    _children.clear();
    _components.clear();
}

Vec3 GameObject::Position() const {
    return _parent ? _parent->TransformPoint(_localPosition) : _localPosition;
}

void GameObject::SetPosition(Vec3 p) { _localPosition = _parent ? _parent->InverseTransformPoint(p) : p; }

float GameObject::Rotation() const { return (_parent ? _parent->Rotation() : 0.0f) + _localRotation; }

void GameObject::SetRotation(float degrees) {
    _localRotation = degrees - (_parent ? _parent->Rotation() : 0.0f);
}

// Multiplies axis by axis up to the root and ignores rotation between levels.
Vec3 GameObject::LossyScale() const {
    if (!_parent) return _localScale;
    Vec3 p = _parent->LossyScale();
    return {p.x * _localScale.x, p.y * _localScale.y, p.z * _localScale.z};
}

// Scales, rotates, then translates. With scale 2, rotation 90 and origin (5, 5), local (1, 0)
// becomes (2, 0), then about (0, 2), then (5, 7).
Vec3 GameObject::TransformPoint(Vec3 local) const {
    const Vec3 s = LossyScale();
    const float a = Rotation() * kDegToRad;
    const float c = ExactCos(a), sn = ExactSin(a);
    const float x = local.x * s.x, y = local.y * s.y;
    const Vec3 o = Position();
    return {o.x + c * x - sn * y, o.y + sn * x + c * y, o.z + local.z * s.z};
}

Vec3 GameObject::InverseTransformPoint(Vec3 world) const {
    const Vec3 s = LossyScale();
    const Vec3 o = Position();
    const float a = -Rotation() * kDegToRad;
    const float c = ExactCos(a), sn = ExactSin(a);
    const float dx = world.x - o.x, dy = world.y - o.y;
    const float x = c * dx - sn * dy, y = sn * dx + c * dy;
    // An axis scaled to zero has no inverse; it gives 0 instead of infinity or NaN.
    auto div = [](float v, float d) { return d == 0.0f ? 0.0f : v / d; };
    return {div(x, s.x), div(y, s.y), div(world.z - o.z, s.z)};
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    for (GameObject* p = parent; p; p = p->_parent)
        if (p == this) return; // refuse cycles
    // World values and visibility must be read before Detach, while the old parent chain still
    // defines them. Local scale is not adjusted, so the world size can change with the new parent.
    const Vec3 world = Position();
    const float worldRot = Rotation();
    const bool wasActive = ActiveInHierarchy();
    auto self = _scene.Detach(this);
    _scene.Attach(std::move(self), parent);
    if (worldPositionStays) {
        SetPosition(world);
        SetRotation(worldRot);
    }
    PropagateActive(wasActive);
}

GameObject* GameObject::FindChild(const std::string& childName) const {
    for (auto& c : _children)
        if (c->name == childName) return c.get();
    return nullptr;
}

GameObject* GameObject::Root() {
    GameObject* g = this;
    while (g->_parent) g = g->_parent;
    return g;
}

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* g = this; g; g = g->_parent)
        if (!g->_activeSelf) return false;
    return true;
}

// Under a hidden parent only the flag changes: visibility is false before and after, so nothing is
// notified.
void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    const bool wasActive = ActiveInHierarchy();
    _activeSelf = active;
    PropagateActive(wasActive);
}

void GameObject::PropagateActive(bool wasActive) {
    const bool now = ActiveInHierarchy();
    if (now == wasActive) return;
    for (auto& c : _components) {
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
            if (now)
                _scene.ActivateBehaviour(b);
            else
                _scene.DeactivateBehaviour(b);
        } else {
            c->OnHierarchyActiveChanged(now);
        }
    }
    // A child hidden by itself stays hidden whatever its parent does. Iterate over a copy of the
    // pointers: a handler may reparent a child.
    std::vector<Ref<GameObject>> kids;
    for (auto& ch : _children) kids.emplace_back(ch.get());
    // With its own flag set a child is shown exactly when its parent is, so wasActive passes down
    // unchanged.
    for (auto& k : kids)
        if (GameObject* ch = k.Get(); ch && ch->_parent == this && ch->_activeSelf)
            ch->PropagateActive(wasActive);
}

// Marks whichever object is the root now; reparenting later does not move the flag.
void GameObject::DontDestroyOnLoad() { Root()->_keepOnLoad = true; }

void GameObject::AttachComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject = this;
    // Stored before the callbacks, so OnAttached can already find it through GetComponent.
    _components.push_back(std::move(c));
    _scene.Register(raw);
    raw->OnAttached();
    if (auto* b = dynamic_cast<Behaviour*>(raw))
        _scene.RegisterBehaviour(b);
    else if (!ActiveInHierarchy())
        raw->OnHierarchyActiveChanged(false);
}

} // namespace eng
