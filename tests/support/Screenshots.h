#pragma once
// Pixel checks for screenshot tests: frames drawn by the offscreen renderer are kept as PNG files in
// the test's data folder, and in $QUILLABY_SCREENSHOT_DIR when that is set (for looking at them).
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/GameObject.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/ui/UIRect.h"

namespace shots {

struct Rgb {
    int r, g, b;
};

inline bool Near(Rgb p, Rgb want, int tolerance) {
    return std::abs(p.r - want.r) + std::abs(p.g - want.g) + std::abs(p.b - want.b) <= tolerance;
}

// Saves the frame just drawn as `name`.png.
inline void Keep(eng::Renderer& r, const std::string& dataDir, const std::string& name) {
    ASSERT_TRUE(r.SavePng(dataDir + "/" + name + ".png"));
    if (const char* dir = std::getenv("QUILLABY_SCREENSHOT_DIR"))
        r.SavePng(std::string(dir) + "/" + name + ".png");
}

// Output pixels covered by a control that `match`, sampled on a grid of n x n points; `total` gets
// how many points fell on the output.
template <class F>
int CountIn(eng::Renderer& r, const eng::GameObject& g, int n, F&& match, int* total = nullptr) {
    const eng::UIFrame f = eng::UIRect::FrameOf(g);
    const eng::ScreenRect a = eng::Screen::Area();
    int hits = 0, all = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float x = f.x + f.width * (float(i) + 0.5f) / float(n);
            const float y = f.y + f.height * (float(j) + 0.5f) / float(n);
            std::uint8_t pr = 0, pg = 0, pb = 0;
            if (!r.ReadPixel(a.x + int(x), a.y + a.height - 1 - int(y), pr, pg, pb)) continue;
            ++all;
            hits += match(Rgb{pr, pg, pb}) ? 1 : 0;
        }
    if (total) *total = all;
    return hits;
}

} // namespace shots
