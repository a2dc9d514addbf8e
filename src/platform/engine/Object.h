#pragma once
// Identity of engine objects; weak references to them are in Ref.h.
//
// Every scene object and component registers in one table of (generation, pointer) slots. Nobody
// but the scene owns an object.
#include <cstdint>

#include "platform/engine/Ref.h"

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
    static Object* Lookup(uint32_t slot, uint32_t generation) { return LookupObject(slot, generation); }

  private:
    uint32_t _slot = 0;
    uint32_t _generation = 0;
};

} // namespace eng
