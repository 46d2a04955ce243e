// Helpers of the container tests.
#pragma once

#include <Faulter_Errors.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace voskTest {

// The message of the error `raise` throws ("<nothing thrown>" with a test failure
// when it throws none).
inline std::string ErrorText(const std::function<void()>& raise)
{
    try {
        raise();
    } catch (const Faulter::InformativeException& e) {
        return e.what();
    }
    ADD_FAILURE() << "nothing was thrown";
    return "<nothing thrown>";
}

// The assertion text the error library builds.
inline std::string AssertionText(const std::string& condition, const std::string& file, int line)
{
    return "ASSERTION FAILED:\r\n\r\n" + condition + "\r\n\r\nFILE=" + file +
           "\r\nLINE=" + std::to_string(line);
}

// The condition and file of an assertion text, without its line (for the checks
// whose line is the template's own).
inline std::string AssertionHead(const std::string& condition, const std::string& file)
{
    return "ASSERTION FAILED:\r\n\r\n" + condition + "\r\n\r\nFILE=" + file + "\r\nLINE=";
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
