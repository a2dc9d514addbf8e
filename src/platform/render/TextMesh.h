#pragma once
// World-space text drawn at its object's position.
#include <string>

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/render/FontCache.h" // TextAlign

namespace eng {

class TextMesh : public Component {
  public:
    TextMesh();
    ~TextMesh() override;

    std::string text;
    float characterSize = 0.5f; // line height in world units at scale 1
    Color color = White();
    TextAlign alignment = TextAlign::Center;
    bool bold = true;
    bool enabled = true;
    int sortingOrder = 10;
    uint64_t Sequence() const { return _sequence; }

  private:
    uint64_t _sequence;
};

} // namespace eng
