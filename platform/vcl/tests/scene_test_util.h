// The offscreen half of a screenshot scene's test: the picture kept in the test data
// is the one the generator writes, and the scene made on Qt's offscreen platform,
// composed from its windows through GetDIBits, equals it in every pixel.
#pragma once

#include "winuser_test_util.h"

#include <kelmar/testing/Png.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/Xwd.h>

#include <platform/vcl/classes.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace VclSceneTest {

inline void ExpectOffscreenScene(const char* picture, int sceneWidth, int sceneHeight,
                                 std::vector<std::uint32_t> (*expected)(),
                                 Vcl::TOwnedPtr<Vcl::TComponent> (*make)(platform::HWND*))
{
    int width = 0, height = 0;
    const auto want = KelmarTest::ReadPng(KelmarTest::TreePath(std::string(KELMAR_TEST_DATA "/") + picture),
                                          &width, &height);
    ASSERT_EQ(width, sceneWidth);
    ASSERT_EQ(height, sceneHeight);
    EXPECT_EQ(KelmarTest::PixelDifferences(expected(), want, width), "");
    platform::HWND window = nullptr;
    Vcl::TOwnedPtr<Vcl::TComponent> scene = make(&window);
    WinTest::Pump();
    EXPECT_EQ(KelmarTest::PixelDifferences(WinTest::Composed(window), want, width), "");
}

} // namespace VclSceneTest
