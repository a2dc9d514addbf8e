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
};

} // namespace eng
