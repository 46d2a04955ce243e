// Helpers of the Holdwell tests.
#pragma once

#include <Faulter_Errors.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace HoldwellTest {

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

} // namespace HoldwellTest
