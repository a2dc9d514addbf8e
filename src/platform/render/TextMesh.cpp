/*
 * Lists each text while it lives and numbers it by creation for sorting ties.
 */
#include "platform/render/TextMesh.h"

#include "platform/engine/ComponentList.h"

namespace eng {
namespace {
uint64_t g_textSequence = 0;
}
TextMesh::TextMesh() : _sequence(++g_textSequence) { ComponentList<TextMesh>::Add(this); }
TextMesh::~TextMesh() { ComponentList<TextMesh>::Remove(this); }
} // namespace eng
