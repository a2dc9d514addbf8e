#pragma once
// The play area on the output, in pixels. The camera maps world units onto it; screen positions
// (input, edges) are measured from its bottom-left corner.
namespace eng {

struct ScreenRect {
    int x = 0, y = 0; // top-left of the play area inside the output, pixels
    int width = 540, height = 960;
};

class Screen {
  public:
    static int Width();
    static int Height();
    static ScreenRect Area();
    static int OutputWidth();
    static int OutputHeight();
    // Set by the engine when the output size changes.
    static void SetArea(ScreenRect area, int outputWidth, int outputHeight);

    // The play-area width that pixel-based tuning is written for (the steering gain, the arrow
    // keys' speed). A movement measured in these reference pixels is the same fraction of the play
    // area on every screen, so the same finger movement steers the same at any window size.
    static constexpr float kReferenceWidth = 540.0f;
    static float ToReferencePixels(float screenPixels);
    static float FromReferencePixels(float referencePixels);
};

} // namespace eng
