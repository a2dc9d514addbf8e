/*
 * Holds one play area and output size for the whole process; SetArea replaces them together, and
 * the conversions use whatever width is current when called.
 */
#include "platform/render/Screen.h"

namespace eng {
namespace {
struct ScreenState {
    ScreenRect area;
    int outW = 540, outH = 960;
};
ScreenState& S() {
    static ScreenState s;
    return s;
}
} // namespace

int Screen::Width() { return S().area.width; }
int Screen::Height() { return S().area.height; }
ScreenRect Screen::Area() { return S().area; }
int Screen::OutputWidth() { return S().outW; }
int Screen::OutputHeight() { return S().outH; }
void Screen::SetArea(ScreenRect area, int outputWidth, int outputHeight) {
    // A width of at least 1 keeps ToReferencePixels from dividing by zero.
    if (area.width < 1) area.width = 1;
    if (area.height < 1) area.height = 1;
    S() = {area, outputWidth, outputHeight};
}

float Screen::ToReferencePixels(float screenPixels) {
    // On an area 1080 wide, 100 screen pixels give 100 * 540 / 1080 = 50.
    return screenPixels * kReferenceWidth / float(Width());
}
float Screen::FromReferencePixels(float referencePixels) {
    return referencePixels * float(Width()) / kReferenceWidth;
}

} // namespace eng
