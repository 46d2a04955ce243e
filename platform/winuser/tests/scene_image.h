// The expected picture of the screenshot scene as the tests keep it (a PNG in the
// test data, read through Qt's image reader), and comparing pixels as a table of
// the coordinates that differ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Scene {

// 0x00RRGGBB, top row first; empty when the file cannot be read.
std::vector<std::uint32_t> ReadPng(const std::string& path, int* width, int* height);

// "" when equal; else the first differing pixels, one "x,y: got want" a line.
std::string Differences(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want, int width);

} // namespace Scene
