// Helpers of the Streams tests.
#pragma once

#include <Faulter_Errors.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace StreamsTest {

// The message of the error that `raise` raises ("<nothing raised>" when none).
inline std::string RaisedText(const std::function<void()>& raise)
{
    return KelmarTest::RaisedTextOr(raise, "<nothing raised>");
}

// The condition of the assertion error that `raise` raises, cut from the message
// ("ASSERTION FAILED:\r\n\r\n<condition>\r\n\r\nFILE=...").
inline std::string RaisedAssertion(const std::function<void()>& raise)
{
    return KelmarTest::AssertedCondition(RaisedText(raise));
}

inline std::string ReadBeyond(const std::string& operation, int count)
{
    return operation + " failed - attempt to read " + std::to_string(count) + " bytes beyond end of stream";
}

inline std::string WriteBeyond(const std::string& operation, int count)
{
    return operation + " failed - attempt to write " + std::to_string(count) + " bytes beyond end of stream";
}

} // namespace StreamsTest
