/*
 * Owns the tree of game objects and takes their behaviours through Awake, OnEnable, Start, the
 * frame phases, OnDisable and OnDestroy. A new behaviour enters through RegisterBehaviour, which
 * activates it at once or, inside a BuildScope, queues it until the outermost scope closes.
 * Destroy calls only queue a request and ProcessDestroys carries it out, so a running phase never
 * loses the object it is working on. Callbacks may append to the lists being walked, so those
 * loops go by index.
 */
#include "platform/engine/Scene.h"

#include <algorithm>
#include <cassert>
#include <unordered_set>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace eng {
namespace {

// Lists a parent before its children and siblings in order, which is also the order Find searches
// in.
void CollectSubtree(GameObject* g, std::vector<GameObject*>& out) {
    out.push_back(g);
    for (size_t i = 0; i < g->ChildCount(); ++i) CollectSubtree(g->Child(i), out);
}
} // namespace

Scene* Scene::_current = nullptr;

Scene::Scene() { _current = this; }

// _current is cleared after the teardown, so handlers running in it can still call the free
// Destroy functions. If a newer scene has taken over, its pointer is left alone.
Scene::~Scene() {
    DestroyEverything();
    if (_current == this) _current = nullptr;
}

Scene* Scene::Current() { return _current; }

GameObject* Scene::CreateObject(std::string name, GameObject* parent) {
    auto obj = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = obj.get();
    Attach(std::move(obj), parent);
    return raw;
}

// The scope holds Awake back until the recipe has run and the position is set. Unless an outer
// scope is open, Awake and OnEnable then run before the caller receives the pointer.
GameObject* Scene::Instantiate(const PrefabRef& prefab, Vec3 position, GameObject* parent) {
    if (!prefab) {
        Log::Error("instantiate: empty template");
        return nullptr;
    }
    BuildScope scope(*this);
    GameObject* obj = CreateObject(prefab->name, parent);
    obj->_prefab = prefab;
    if (prefab->build) prefab->build(*obj);
    obj->SetPosition(position);
    return obj;
}

GameObject* Scene::Instantiate(const GameObject& live, Vec3 position, GameObject* parent) {
    if (!live.SourcePrefab()) {
        Log::Error("instantiate: object '" + live.name + "' was not built from a template");
        return nullptr;
    }
    return Instantiate(live.SourcePrefab(), position, parent);
}

// The flag drops repeated requests. The object stays alive and in the tree until ProcessDestroys
// reaches it.
void Scene::Destroy(GameObject* object) {
    if (!object || object->_pendingDestroy) return;
    object->_pendingDestroy = true;
    _destroyQueue.emplace_back(object);
}

// A delay of 2.5 asked for at time 10 falls due in the first ProcessDestroys whose time is at
// least 12.5. The weak reference lets the object die earlier by other means.
void Scene::Destroy(GameObject* object, float delaySeconds) {
    if (!object) return;
    if (delaySeconds <= 0) {
        Destroy(object);
        return;
    }
    _timedDestroys.push_back({Ref<GameObject>(object), Time::Now() + delaySeconds});
}

// There is no pending flag here: a second request for the same component finds its reference empty
// and is skipped.
void Scene::Destroy(Component* component) {
    if (component) _componentDestroyQueue.emplace_back(component);
}

GameObject* Scene::Find(const std::string& name) const {
    std::vector<GameObject*> all;
    for (auto& r : _roots) CollectSubtree(r.get(), all);
    for (GameObject* g : all)
        if (g->name == name) return g;
    return nullptr;
}

size_t Scene::ObjectCount() const {
    std::vector<GameObject*> all;
    for (auto& r : _roots) CollectSubtree(r.get(), all);
    return all.size();
}

void Scene::Build() {
    if (_builder) {
        BuildScope scope(*this);
        _builder(*this);
    }
}

Scene::BuildScope::BuildScope(Scene& scene) : _scene(scene) { ++_scene._buildDepth; }

// A recipe that instantiates another template takes the depth 1, 2, 1, 0, and only the step to 0
// wakes the whole batch.
Scene::BuildScope::~BuildScope() {
    if (--_scene._buildDepth == 0) _scene.FlushAwakeQueue();
}

void Scene::FlushAwakeQueue() {
    // Awake and OnEnable may build more objects; those join the queue and run in this loop.
    for (size_t i = 0; i < _awakeQueue.size(); ++i) {
        Behaviour* b = _awakeQueue[i].Get();
        if (b && b->gameObject->ActiveInHierarchy()) ActivateBehaviour(b);
    }
    _awakeQueue.clear();
}

void Scene::Register(Component* c) { _byType[std::type_index(typeid(*c))].push_back(c); }

// The key is the dynamic type, so this must run while the component is still whole. Inside a base
// destructor typeid would name the base and search the wrong list.
void Scene::Unregister(Component* c) {
    auto it = _byType.find(std::type_index(typeid(*c)));
    if (it == _byType.end()) return;
    auto& v = it->second;
    auto pos = std::find(v.begin(), v.end(), c);
    if (pos != v.end()) v.erase(pos);
}

void Scene::RegisterBehaviour(Behaviour* b) {
    _behaviours.push_back(b);
    // Queued even when the object is hidden, so that Start can still come once it is shown and
    // awake.
    _startQueue.emplace_back(b);
    if (!b->gameObject->ActiveInHierarchy()) return;
    if (_buildDepth > 0)
        _awakeQueue.emplace_back(b);
    else
        ActivateBehaviour(b);
}

void Scene::ActivateBehaviour(Behaviour* b) {
    if (_buildDepth > 0 && !b->_awoken) {
        _awakeQueue.emplace_back(b);
        return;
    }
    Ref<Behaviour> ref(b);
    if (!b->_awoken) {
        // Set before the call, so that reaching this function again from inside Awake does not run
        // Awake twice.
        b->_awoken = true;
        b->Awake();
    }
    // Awake may have hidden or destroyed the object.
    if (!ref || !b->gameObject->ActiveInHierarchy()) return;
    // _enableCalled pairs the callbacks: OnEnable does not repeat without an OnDisable between,
    // and OnDisable runs only after an OnEnable.
    if (b->_enabled && !b->_enableCalled) {
        b->_enableCalled = true;
        b->OnEnable();
    }
}

void Scene::DeactivateBehaviour(Behaviour* b) {
    b->_routines.StopAll();
    if (b->_enableCalled) {
        b->_enableCalled = false;
        b->OnDisable();
    }
}

// Behaviours made during the phase wait for the next one; one destroyed during it leaves a null
// slot, erased at the end of the frame.
void Scene::RunPhase(void (Behaviour::*phase)()) {
    const size_t n = _behaviours.size();
    for (size_t i = 0; i < n && i < _behaviours.size(); ++i) {
        Behaviour* b = _behaviours[i];
        // The _started test keeps every phase callback behind Start.
        if (b && b->_started && b->IsActiveAndEnabled()) (b->*phase)();
    }
}

void Scene::RunFixedUpdate() { RunPhase(&Behaviour::FixedUpdate); }

void Scene::RunStarts() {
    // Behaviours created by a Start are started in the same pass, before their first Update.
    std::vector<Ref<Behaviour>> waiting;
    for (size_t i = 0; i < _startQueue.size(); ++i) {
        // A copy, because Start may append to _startQueue and move its storage.
        Ref<Behaviour> ref = _startQueue[i];
        Behaviour* b = ref.Get();
        if (!b || b->_started) continue;
        // Hidden, disabled or unwoken behaviours are carried over and tried again on the next
        // pass.
        if (!b->IsActiveAndEnabled() || !b->_awoken) {
            waiting.push_back(ref);
            continue;
        }
        b->_started = true;
        b->Start();
    }
    _startQueue = std::move(waiting);
}

void Scene::RunUpdate() { RunPhase(&Behaviour::Update); }

void Scene::RunRoutines() {
    const double now = Time::Now();
    const size_t n = _behaviours.size();
    for (size_t i = 0; i < n && i < _behaviours.size(); ++i) {
        Behaviour* b = _behaviours[i];
        // Unlike RunPhase this asks neither for _started nor for the enabled state, so a routine
        // may resume before its behaviour has had Start.
        if (b && !b->_routines.Empty() && b->gameObject->ActiveInHierarchy()) b->_routines.ResumeReady(now);
    }
}

void Scene::RunLateUpdate() { RunPhase(&Behaviour::LateUpdate); }

void Scene::ProcessDestroys() {
    const double now = Time::Now();
    for (auto it = _timedDestroys.begin(); it != _timedDestroys.end();) {
        if (!it->object) {
            it = _timedDestroys.erase(it);
        } else if (now >= it->at) {
            // This only queues the object. The loop over _destroyQueue below destroys it within
            // the same call.
            Destroy(it->object.Get());
            it = _timedDestroys.erase(it);
        } else {
            ++it;
        }
    }
    // Component removals first: they are rare and independent of object trees.
    while (!_componentDestroyQueue.empty()) {
        // Takes the batch out first, so removals requested by the handlers collect in the emptied
        // queue and form the next round.
        auto queue = std::move(_componentDestroyQueue);
        _componentDestroyQueue.clear();
        for (auto& ref : queue) {
            Component* c = ref.Get();
            if (!c) continue;
            GameObject* owner = c->gameObject;
            if (auto* b = dynamic_cast<Behaviour*>(c)) {
                DeactivateBehaviour(b);
                if (b->_awoken) b->OnDestroy();
                // Nulled rather than erased, so the other entries keep their indices until the
                // sweep below.
                std::replace(_behaviours.begin(), _behaviours.end(), b, static_cast<Behaviour*>(nullptr));
                _behavioursDirty = true;
            }
            c->OnRemoved();
            Unregister(c);
            auto& comps = owner->_components;
            // This frees the component, so it has to come after the callbacks and Unregister,
            // which still use c.
            std::erase_if(comps, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
        }
    }
    // OnDestroy handlers may destroy more objects; keep going until the queue is empty.
    for (size_t i = 0; i < _destroyQueue.size(); ++i) {
        if (GameObject* g = _destroyQueue[i].Get()) DestroyNow(g);
    }
    _destroyQueue.clear();
    if (_behavioursDirty) {
        std::erase(_behaviours, nullptr);
        _behavioursDirty = false;
    }
    if (_reloadRequested) {
        // Cleared before any handler or the builder runs, so a reload they request is kept for the
        // next call.
        _reloadRequested = false;
        for (auto& r : _roots)
            if (!r->_keepOnLoad) Destroy(r.get());
        for (size_t i = 0; i < _destroyQueue.size(); ++i)
            if (GameObject* g = _destroyQueue[i].Get()) DestroyNow(g);
        _destroyQueue.clear();
        std::erase(_behaviours, nullptr);
        // Runs when the old roots are gone, so the builder meets only the objects marked
        // _keepOnLoad and whatever handlers created meanwhile.
        Build();
    }
}

// Takes down a whole subtree in stages, each finished for all its objects before the next begins.
// OnDisable and OnDestroy handlers can therefore still reach any other object of the subtree,
// since memory is freed only at the end.
void Scene::DestroyNow(GameObject* object) {
    std::vector<GameObject*> subtree;
    CollectSubtree(object, subtree);
    std::vector<Behaviour*> behaviours;
    for (GameObject* g : subtree) {
        // Marks the children too, so a handler that calls Destroy on one of them adds nothing to
        // the queue.
        g->_pendingDestroy = true;
        for (auto& c : g->_components)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours.push_back(b);
    }
    Ref<GameObject> ref(object);
    // Colliders leave the world first, so their end contacts reach behaviours that are still alive.
    for (GameObject* g : subtree)
        if (g->ActiveInHierarchy())
            for (auto& c : g->_components)
                if (!dynamic_cast<Behaviour*>(c.get())) c->OnHierarchyActiveChanged(false);
    for (Behaviour* b : behaviours) DeactivateBehaviour(b);
    // A behaviour that never woke (hidden all its life) gets no OnDestroy either.
    for (Behaviour* b : behaviours)
        if (b->_awoken) b->OnDestroy();
    if (!ref) return; // an OnDestroy cannot delete it (destroys are queued), but stay safe
    for (GameObject* g : subtree)
        for (auto& c : g->_components) {
            c->OnRemoved();
            Unregister(c.get());
        }
    // The set lets one pass over _behaviours clear the entries of a large subtree.
    std::unordered_set<Behaviour*> gone(behaviours.begin(), behaviours.end());
    for (auto& b : _behaviours)
        if (b && gone.count(b)) b = nullptr;
    _behavioursDirty = true;
    // Out of the tree first, then freed together with the children it owns.
    auto owned = Detach(object);
    owned.reset();
}

void Scene::DestroyEverything() {
    // Shutdown and tests: every object goes through the same OnDisable/OnDestroy path.
    for (int guard = 0; guard < 8 && !_roots.empty(); ++guard) {
        // Weak copies, because DestroyNow erases from _roots during the walk. Handlers may create
        // new roots, hence the repeated passes, and the limit of eight ends the loop even if they
        // keep doing so.
        std::vector<Ref<GameObject>> roots;
        for (auto& r : _roots) roots.emplace_back(r.get());
        for (auto& r : roots)
            if (GameObject* g = r.Get()) DestroyNow(g);
        for (size_t i = 0; i < _destroyQueue.size(); ++i)
            if (GameObject* g = _destroyQueue[i].Get()) DestroyNow(g);
        _destroyQueue.clear();
    }
    _roots.clear();
    _byType.clear();
    _behaviours.clear();
    _startQueue.clear();
    _awakeQueue.clear();
    _timedDestroys.clear();
    _componentDestroyQueue.clear();
}

// Moves ownership to the caller, who frees the object by dropping the result. The parent link is
// cleared so it no longer points at the former parent.
std::unique_ptr<GameObject> Scene::Detach(GameObject* object) {
    auto& siblings = object->_parent ? object->_parent->_children : _roots;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (it->get() == object) {
            auto owned = std::move(*it);
            siblings.erase(it);
            object->_parent = nullptr;
            return owned;
        }
    }
    assert(false && "object not found under its parent");
    return nullptr;
}

void Scene::Attach(std::unique_ptr<GameObject> object, GameObject* parent) {
    object->_parent = parent;
    if (parent)
        parent->_children.push_back(std::move(object));
    else
        _roots.push_back(std::move(object));
}

// These free functions act on the scene constructed last and need one to exist, since Current() is
// null without it.
GameObject* Instantiate(const PrefabRef& prefab, Vec3 position, GameObject* parent) {
    return Scene::Current()->Instantiate(prefab, position, parent);
}
GameObject* Instantiate(const GameObject& live, Vec3 position, GameObject* parent) {
    return Scene::Current()->Instantiate(live, position, parent);
}
void Destroy(GameObject* object) { Scene::Current()->Destroy(object); }
void Destroy(GameObject* object, float delaySeconds) { Scene::Current()->Destroy(object, delaySeconds); }
void Destroy(Component* component) { Scene::Current()->Destroy(component); }

} // namespace eng
