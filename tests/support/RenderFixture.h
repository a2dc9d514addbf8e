/*
 * Gives renderer tests known pictures and a tolerant way to check what was drawn. RendererTest
 * clears an offscreen target to kClear; a test can then load one of the SVG strings as a texture,
 * draw it and compare single pixels through PixelNear. LogCapture and TempDir hold their resource
 * for one scope and release it in the destructor.
 */
#pragma once
// What the renderer's tests share: small SVG pictures, a pixel check, an error-line capture, a
// temporary folder and an offscreen renderer cleared to a colour of distinct channels.
#include "platform/engine/Log.h"
#include "platform/render/Renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace render_test {

using namespace eng;

struct Rgb {
    int r, g, b;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The view box is 10 units square, so bodies use coordinates from 0 to 10 whatever size the
// texture is loaded at.
inline std::string Svg(const std::string& body) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)" + body +
           "</svg>";
}
inline const std::string kRedSquare = Svg(R"(<rect width="10" height="10" fill="#ff0000"/>)");
inline const std::string kWhiteSquare = Svg(R"(<rect width="10" height="10" fill="#ffffff"/>)");
inline const std::string kRedLeftGreenRight =
    Svg(R"(<rect width="5" height="10" fill="#ff0000"/><rect x="5" width="5" height="10" fill="#00ff00"/>)");
inline const std::string kRedTopGreenBottom =
    Svg(R"(<rect width="10" height="5" fill="#ff0000"/><rect y="5" width="10" height="5" fill="#00ff00"/>)");

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlack{0, 0, 0};
// Distinct channels, so a swapped channel order shows.
constexpr Color kClear{0.2f, 0.4f, 0.6f, 1};
// kClear in bytes: 0.2, 0.4 and 0.6 times 255 give 51, 102 and 153.
constexpr Rgb kClearRgb{51, 102, 153};

inline ::testing::AssertionResult PixelNear(Renderer& renderer, int x, int y, Rgb want, int tolerance = 2) {
    std::uint8_t r = 0, g = 0, b = 0;
    if (!renderer.ReadPixel(x, y, r, g, b))
        return ::testing::AssertionFailure() << "cannot read pixel (" << x << ", " << y << ")";
    const Rgb got{r, g, b};
    // The tolerance holds for each channel separately: with 2, a wanted 51 accepts 49 to 53.
    if (std::abs(got.r - want.r) > tolerance || std::abs(got.g - want.g) > tolerance ||
        std::abs(got.b - want.b) > tolerance)
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << got << ", expected " << want;
    return ::testing::AssertionSuccess();
}

// Collects error lines for the life of the test.
struct LogCapture {
    std::vector<std::string> errors;
    // The listener keeps this object's address, so the destructor has to unhook it before errors
    // goes away.
    LogCapture() {
        Log::SetListener([this](LogLevel level, const std::string& line) {
            if (level == LogLevel::Error) errors.push_back(line);
        });
    }
    ~LogCapture() { Log::SetListener({}); }
};

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        // current_test_info is null outside a running test, so a TempDir must be created within
        // one.
        path = std::filesystem::temp_directory_path() /
               ("quillaby-render-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        // With an error code remove_all reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

class RendererTest : public ::testing::Test {
  protected:
    static constexpr int kW = 64, kH = 96;
    void SetUp() override {
        renderer = Renderer::CreateOffscreen(kW, kH);
        ASSERT_NE(renderer, nullptr);
        renderer->Clear(kClear);
    }
    // A failed load is recorded but still returns the null pointer; ASSERT cannot be used in a
    // function that returns a value.
    std::shared_ptr<Texture> Load(const std::string& svg, int w = 32, int h = 32) {
        auto texture = renderer->LoadSvg(svg, w, h);
        EXPECT_NE(texture, nullptr);
        return texture;
    }
    std::unique_ptr<Renderer> renderer;
};

} // namespace render_test
