/*
 * Feeds GL renderer strings to IsCpuRasteriser and checks which it counts as CPU drawing.
 */
#include "platform/render/RendererChoice.h"

#include <gtest/gtest.h>

namespace {

TEST(RendererChoiceTest, CpuRasterisersAreToldFromGpus) {
    struct Case {
        const char* glRenderer;
        bool cpu;
    };
    for (const Case c : {
             // Both spellings of llvmpipe must match, but "LLVM" alone must not: the AMD row, a
             // GPU, carries it too.
             Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
             Case{"softpipe", true},
             Case{"Mesa DRI swrast", true},
             Case{"Software Rasterizer", true},
             Case{"LLVMPIPE (LLVM 11.0.1, 128 bits)", true},
             Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
             Case{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
             Case{"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
             Case{"virgl (Apple M1)", false},
             Case{"", false},
         }) {
        // The string is streamed so that a failure names its row.
        EXPECT_EQ(eng::RendererChoice::IsCpuRasteriser(c.glRenderer), c.cpu) << c.glRenderer;
    }
}

} // namespace
