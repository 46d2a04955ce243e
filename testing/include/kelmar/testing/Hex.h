// Byte tables of tests written as hexadecimal pairs separated by blanks ("2A 00 01").
#pragma once

#include <sstream>
#include <string>

namespace KelmarTest {

inline std::string BytesFromHex(const std::string& hex)
{
    std::string bytes;
    std::istringstream in(hex);
    std::string pair;
    while (in >> pair)
        bytes.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
    return bytes;
}

} // namespace KelmarTest
