#pragma once
// Identity of engine objects and weak references to them.
//
// Every scene object and component registers in one table of (generation, pointer) slots. A Ref
// holds a slot index and the generation it saw, so it tests false as soon as the target is gone,
// even when the slot has been reused. Nobody but the scene owns an object.
#include <cstdint>
#include <cstddef>
#include <type_traits>

namespace eng {

class Object {
  public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    uint32_t SlotIndex() const { return _slot; }
    uint32_t SlotGeneration() const { return _generation; }

    // Looks a slot up; nullptr when that generation no longer lives.
    static Object* Lookup(uint32_t slot, uint32_t generation);

  private:
    uint32_t _slot = 0;
    uint32_t _generation = 0;
};

template <class T> class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) {
            _slot = target->SlotIndex();
            _generation = target->SlotGeneration();
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const {
        if (_generation == 0) return nullptr;
        return static_cast<T*>(Object::Lookup(_slot, _generation));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return _slot == o._slot && _generation == o._generation; }
    void Reset() { _slot = _generation = 0; }

  private:
    uint32_t _slot = 0;
    uint32_t _generation = 0; // 0 never names a live object
};

} // namespace eng
