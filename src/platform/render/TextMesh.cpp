#include "platform/render/TextMesh.h"

#include "platform/engine/ComponentList.h"

namespace eng {
namespace {
uint64_t NextSequence() {
    // Creation order among the texts, for ties in drawing order.
    static uint64_t made = 0;
    return ++made;
}
} // namespace
TextMesh::TextMesh() : _sequence(NextSequence()) { ComponentList<TextMesh>::Add(this); }
TextMesh::~TextMesh() { ComponentList<TextMesh>::Remove(this); }
} // namespace eng
