#include "platform/ui/UIGraphic.h"

namespace eng {

Color UIGraphic::DrawColor() const {
    return {color.r * _stateTint.r, color.g * _stateTint.g, color.b * _stateTint.b, color.a * _stateTint.a};
}

} // namespace eng
