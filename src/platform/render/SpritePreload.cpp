/*
 * Each instance stays listed from construction to destruction, so PrefetchUndrawn can find it.
 */
#include "platform/render/SpritePreload.h"

#include "platform/engine/ComponentList.h"

namespace eng {

SpritePreload::SpritePreload() { ComponentList<SpritePreload>::Add(this); }
SpritePreload::~SpritePreload() { ComponentList<SpritePreload>::Remove(this); }

} // namespace eng
