/*
 * Gives each object a slot and a generation when it is built and retires the pair when it dies, so
 * weak references can be checked without touching freed memory. The slot freed last is reused
 * first.
 */
#include "platform/engine/Object.h"

#include <vector>

namespace eng {
namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
struct Registry {
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
};
Registry& Table() {
    static Registry registry;
    return registry;
}
} // namespace

Object::Object() {
    auto& t = Table();
    if (t.freeSlots.empty()) {
        t.slots.push_back({});
        _slot = uint32_t(t.slots.size() - 1);
    } else {
        _slot = t.freeSlots.back();
        t.freeSlots.pop_back();
    }
    t.slots[_slot].object = this;
    _generation = t.slots[_slot].generation;
}

Object::~Object() {
    auto& t = Table();
    Slot& s = t.slots[_slot];
    s.object = nullptr;
    // Skip 0 on wrap-around: a Ref with generation 0 is the empty reference.
    if (++s.generation == 0) s.generation = 1;
    t.freeSlots.push_back(_slot);
}

// A pair taken at generation 1 finds nothing once the destructor has raised the slot to 2, even
// with a new object there.
Object* LookupObject(uint32_t slot, uint32_t generation) {
    auto& t = Table();
    if (slot >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[slot];
    return s.generation == generation ? s.object : nullptr;
}

} // namespace eng
