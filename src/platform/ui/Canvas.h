#pragma once
// The root of a set of screen-space controls (a page layer). Controls are laid out against a
// reference portrait resolution and scaled to the play area: the scale factor is
// min(area width / reference width, area height / reference height), so a 540 x 960 and a
// 1080 x 1920 play area show the same layout. Canvases draw in sorting order (higher on top), each
// its subtree in hierarchy order (parents under children, earlier siblings under later ones), and
// get the finger topmost first. A hidden or disabled canvas neither draws nor gets input.
//
// The canvas routes input from its Update (once per frame for all canvases, see UISystem). Drawing
// is an engine overlay that the program adds once:
//     engine.AddOverlay([](eng::Renderer& r) { eng::UISystem::Draw(r); });
#include <cstdint>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/ui/UIRect.h"

namespace eng {

class Canvas : public Behaviour {
  public:
    Canvas();
    ~Canvas() override;

    // Reference pixels the layout is written in; set by the page builder.
    Vec2 referenceResolution{1080, 1920};
    int sortingOrder = 0;

    // Play-area pixels per reference pixel, from Screen::Area() now.
    float ScaleFactor() const;
    // The canvas's size in reference pixels (the reference resolution widened or heightened to the
    // play area's aspect).
    Vec2 Size() const;
    // The whole play area, at this canvas's scale.
    UIFrame Frame() const;
    // Visible and enabled: drawn and given input.
    bool IsShown() const;
    uint64_t Sequence() const { return _sequence; }

    void Update() override;

  private:
    uint64_t _sequence;
};

} // namespace eng
