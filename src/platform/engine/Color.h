#pragma once
// A straight (not premultiplied) RGBA colour, each channel in [0, 1]. Designer settings hold
// these; the renderer converts to bytes at draw time.

namespace eng {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
};

constexpr Color White() { return {1, 1, 1, 1}; }
constexpr Color Clear() { return {0, 0, 0, 0}; }

} // namespace eng
