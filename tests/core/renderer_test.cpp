// SPDX-License-Identifier: GPL-3.0-or-later
// Software rasterisers told from hardware by their GL_RENDERER strings, as
// the drivers report them.
#include <string>

#include <gtest/gtest.h>

#include "core/renderer.h"

TEST(Renderer, SoftwareRasterisersAreToldFromHardware)
{
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},  // Mesa's classic swrast
        {"swrast", true},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"zink Vulkan 1.3(lavapipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true},
        {"SWR (LLVM 6.0, 256 bits)", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {"GDI Generic", true},
        {"Apple Software Renderer", true},
        {"LLVMPIPE (LLVM 11.0.1, 128 bits)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},  // LLVM alone is no sign
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Intel(R) UHD Graphics 620 (KBL GT2))", false},
        {"SVGA3D; build: RELEASE;  LLVM;", false},
        {"", false},  // unknown: taken as hardware, as before any was asked
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSoftwareRenderer(c.renderer), c.software) << c.renderer;
}
