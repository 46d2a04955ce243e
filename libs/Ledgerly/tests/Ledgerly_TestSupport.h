// Helpers of the log library's tests: a temporary folder and file contents.
#pragma once

#include <Textura_String.h>

#include <kelmar/testing/Eventually.h>
#include <kelmar/testing/Files.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace LedgerlyTest {

using KelmarTest::Eventually;
using KelmarTest::ReadFile;
using KelmarTest::WriteFile;

class TempFolder : public KelmarTest::TemporaryFolder
{
public:
    TempFolder() : TemporaryFolder("ledgerly") {}

    std::string File(const std::string& name) const { return Path(name).string(); }
    static Textura::StringT<char16_t> Wide(const std::string& path)
    {
        return Textura::StringT<char16_t>(path.c_str());
    }
};

// The lines of a file ended by CR LF, without their ends.
inline std::vector<std::string> Lines(const std::string& content)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(content.substr(start, end - start));
    EXPECT_EQ(content.size(), start) << "text after the last line end";
    return lines;
}

// The line's text after its prefix "[...] ".
inline std::string TextOf(const std::string& line)
{
    const std::size_t end = line.find("] ");
    return end == std::string::npos ? line : line.substr(end + 2);
}

} // namespace LedgerlyTest
