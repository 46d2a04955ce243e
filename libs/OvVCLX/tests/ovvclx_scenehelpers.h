// Helpers of the library's scenes under the X server.
#pragma once

#include <platform/vcl/testing.h>

#include <gtest/gtest.h>

#include <cstddef>

namespace OvVclxTest {

// The capture equals the picture the window stand-in composes without X: the same
// size and no differing pixel.
inline void ExpectCaptureEqualsComposed(const Vcl::Testing::Picture& captured,
                                        const Vcl::Testing::Picture& composed)
{
    ASSERT_EQ(composed.width, captured.width);
    ASSERT_EQ(composed.height, captured.height);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < captured.pixels.size(); ++i)
        differing += captured.pixels[i] != composed.pixels[i];
    EXPECT_EQ(0u, differing);
}

} // namespace OvVclxTest
