#pragma once
// Weak references to engine objects (see Object.h), without the object's class: a header that only
// holds references includes this one, so it does not compile again when Object changes.
//
// A Ref holds a slot index and the generation it saw, so it tests false as soon as the target is
// gone, even when the slot has been reused. Using one (construction from a pointer, Get) needs T
// complete, which brings Object with it.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace eng {

class Object;

// The object in that slot of that generation; nullptr when that generation no longer lives.
Object* LookupObject(uint32_t slot, uint32_t generation);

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
        return static_cast<T*>(LookupObject(_slot, _generation));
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
