// Helpers of the container tests.
#pragma once

#include <kelmar/testing/Raised.h>

#include <string>
#include <vector>

namespace voskTest {

using KelmarTest::AssertionText;
using KelmarTest::RaisedText;

// The condition and file of an assertion text, without its line (for the checks
// whose line is the template's own).
inline std::string AssertionHead(const std::string& condition, const std::string& file)
{
    return KelmarTest::AssertionHead(condition) + file + "\r\nLINE=";
}

inline bool StartsWith(const std::string& text, const std::string& head)
{
    return text.compare(0, head.size(), head) == 0;
}

// Everything an iterator yields from where it stands, stepping with Next until
// AtEnd (Walk) or with Prev until AtBegin (WalkBack).
template <class It, class Stop, class Step>
auto Collect(It it, Stop stop, Step step)
{
    std::vector<std::decay_t<decltype(it.c_At())>> values;
    while (!(it.*stop)()) {
        values.push_back(it.c_At());
        (it.*step)();
    }
    return values;
}
template <class It>
auto Walk(const It& it)
{
    return Collect(it, &It::AtEnd, &It::Next);
}
template <class It>
auto WalkBack(const It& it)
{
    return Collect(it, &It::AtBegin, &It::Prev);
}

// Texts long enough to live on the heap, so that a lost or doubly destroyed
// element shows up under the address sanitizer.
inline std::string Heavy(int n)
{
    return "element number " + std::to_string(n) + " of the container under test";
}

} // namespace voskTest
