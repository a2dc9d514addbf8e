#pragma once
// The scene: owns every object, runs the behaviours' frame phases and the end-of-frame destroys.
#include <functional>
#include <typeindex>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Prefab.h"
#include "platform/engine/Ref.h"

namespace eng {

class Behaviour;
class Component;
class GameObject;

class Scene {
  public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    static Scene* Current();

    std::string name = "Game";

    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // Runs the template's recipe on a new object at the given world position, under parent.
    GameObject* Instantiate(const PrefabRef& prefab, Vec3 position, GameObject* parent = nullptr);
    // Clones a live object by running the template it was built from.
    GameObject* Instantiate(const GameObject& live, Vec3 position, GameObject* parent = nullptr);

    // Marks for destruction at the end of the frame, with children. Destroying twice is harmless.
    void Destroy(GameObject* object);
    // Destroys after the given seconds of scaled game time (frozen while paused).
    void Destroy(GameObject* object, float delaySeconds);
    // Removes one component only.
    void Destroy(Component* component);

    GameObject* Find(const std::string& name) const; // depth-first over every object
    // Every component of type T on live objects, depth-first in creation order. Needs GameObject.h
    // (Node is a template parameter so that this header does not).
    template <class T, class Node = GameObject> void FindAll(std::vector<T*>& out) const {
        for (const auto& r : _roots) static_cast<const Node&>(*r).template GetComponentsInChildren<T>(out);
    }
    // Every live component whose type is exactly T, in creation order; cheap enough for every frame.
    template <class T> const std::vector<Component*>& OfExactType() const {
        static const std::vector<Component*> none;
        auto it = _byType.find(std::type_index(typeid(T)));
        return it == _byType.end() ? none : it->second;
    }
    size_t RootCount() const { return _roots.size(); }
    size_t ObjectCount() const;

    // Scene reload: at the end of the frame every root not kept is destroyed and the builder runs again.
    void SetBuilder(std::function<void(Scene&)> builder) { _builder = std::move(builder); }
    void Build();
    void Reload() { _reloadRequested = true; }

    // Objects created inside a build scope get Awake/OnEnable when the outermost scope closes,
    // so templates set fields before Awake runs.
    class BuildScope {
      public:
        explicit BuildScope(Scene& scene);
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

      private:
        Scene& _scene;
    };

    // Frame phases, called by the engine in this order.
    void RunFixedUpdate();
    void RunStarts();
    void RunUpdate();
    void RunRoutines();
    void RunLateUpdate();
    void ProcessDestroys();
    void DestroyEverything();

  private:
    friend class GameObject;
    static Scene* _current; // the last made, until it goes
    // One of the frame's phases on every started, active and enabled behaviour, in creation order.
    void RunPhase(void (Behaviour::*phase)());
    void RegisterBehaviour(Behaviour* b);
    void ActivateBehaviour(Behaviour* b);   // Awake if needed, then OnEnable if enabled
    void DeactivateBehaviour(Behaviour* b); // OnDisable if enabled, routines stop
    void DestroyNow(GameObject* object);
    void FlushAwakeQueue();
    std::unique_ptr<GameObject> Detach(GameObject* object);
    void Attach(std::unique_ptr<GameObject> object, GameObject* parent);

    void Register(Component* c);
    void Unregister(Component* c);

    std::vector<std::unique_ptr<GameObject>> _roots;
    std::unordered_map<std::type_index, std::vector<Component*>> _byType;
    std::vector<Behaviour*> _behaviours;
    std::vector<Ref<Behaviour>> _startQueue;
    std::vector<Ref<Behaviour>> _awakeQueue;
    std::vector<Ref<GameObject>> _destroyQueue;
    std::vector<Ref<Component>> _componentDestroyQueue;
    struct Timed {
        Ref<GameObject> object;
        double at;
    };
    std::vector<Timed> _timedDestroys;
    int _buildDepth = 0;
    bool _behavioursDirty = false;
    bool _reloadRequested = false;
    std::function<void(Scene&)> _builder;
};

// Shorthands for game code, on the current scene.
GameObject* Instantiate(const PrefabRef& prefab, Vec3 position, GameObject* parent = nullptr);
GameObject* Instantiate(const GameObject& live, Vec3 position, GameObject* parent = nullptr);
void Destroy(GameObject* object);
void Destroy(GameObject* object, float delaySeconds);
void Destroy(Component* component);

} // namespace eng
