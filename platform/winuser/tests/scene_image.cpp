/*
 * Hands both jobs straight to the testing library; results are neither checked nor changed here,
 * so failures and the report's wording come from there.
 */
#include "scene_image.h"

#include <kelmar/testing/Png.h>
#include <kelmar/testing/Xwd.h>

namespace Scene {

std::vector<std::uint32_t> ReadPng(const std::string& path, int* width, int* height)
{
    return KelmarTest::ReadPng(path, width, height);
}

std::string Differences(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want,
                        int width)
{
    return KelmarTest::PixelDifferences(got, want, width);
}

} // namespace Scene
