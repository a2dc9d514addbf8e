#pragma once
// A scene object: transform, parent and children, name, active flag and components.
// The scene owns every object; everyone else holds Ref<GameObject>.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace eng {

class Scene;
class Behaviour;
struct Prefab;

class GameObject final : public Object {
  public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    std::string name;

    Scene& GetScene() const { return _scene; }

    // Transform. Local values are relative to the parent; rotation is about z in degrees.
    Vec3 LocalPosition() const { return _localPosition; }
    void SetLocalPosition(Vec3 p) { _localPosition = p; }
    float LocalRotation() const { return _localRotation; }
    void SetLocalRotation(float degrees) { _localRotation = degrees; }
    Vec3 LocalScale() const { return _localScale; }
    void SetLocalScale(Vec3 s) { _localScale = s; }
    Vec3 Position() const;
    void SetPosition(Vec3 p);
    float Rotation() const;
    void SetRotation(float degrees);
    Vec3 LossyScale() const;
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    void Translate(Vec3 d) { SetPosition(Position() + d); }

    // Hierarchy. SetParent keeps the world position unless told otherwise.
    GameObject* Parent() const { return _parent; }
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    size_t ChildCount() const { return _children.size(); }
    GameObject* Child(size_t i) const { return i < _children.size() ? _children[i].get() : nullptr; }
    GameObject* FindChild(const std::string& childName) const; // direct children, by name
    GameObject* Root();

    // Visibility of the whole subtree.
    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    bool PendingDestroy() const { return _pendingDestroy; }
    // Keeps this object's root alive across a scene reload.
    void DontDestroyOnLoad();
    bool KeptOnLoad() const { return _keepOnLoad; }

    // The template this object was built from, when it was; cloning a live object runs it again.
    const std::shared_ptr<const Prefab>& SourcePrefab() const { return _prefab; }

    template <class T, class... Args> T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    template <class T> T* GetComponent() const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> T* GetComponentInChildren() const {
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : _children)
            if (auto* t = ch->GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    template <class T> void GetComponentsInChildren(std::vector<T*>& out) const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : _children) ch->GetComponentsInChildren<T>(out);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

  private:
    friend class Scene;
    void AttachComponent(std::unique_ptr<Component> c);
    void PropagateActive(bool wasActive);

    Scene& _scene;
    GameObject* _parent = nullptr;
    std::vector<std::unique_ptr<GameObject>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    Vec3 _localPosition{};
    float _localRotation = 0;
    Vec3 _localScale{1, 1, 1};
    bool _activeSelf = true;
    bool _pendingDestroy = false;
    bool _keepOnLoad = false;
    std::shared_ptr<const Prefab> _prefab;
};

} // namespace eng
