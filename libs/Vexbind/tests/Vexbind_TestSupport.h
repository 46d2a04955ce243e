// Helpers of the COM library's tests.
#pragma once

#include <Faulter_Errors.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace VexbindTest {

struct Raised
{
    std::string message;
    int code = 0; // 0 when the error carries none
};

// What `raise` throws ("<nothing thrown>" with a test failure when it throws none).
inline Raised Catch(const std::function<void()>& raise)
{
    const Faulter::ExceptionInfoPtr info = KelmarTest::Raised(raise);
    if (!info)
        return {"<nothing thrown>"};
    // A code of -1 is a code here (HRESULTs are negative), so CodeOf's "none" does not serve.
    const zunt::Pointers::RefPtr<Faulter::IExceptionWithCodeInfo> withCode(info);
    return {info->GetMessage(), withCode ? withCode->GetErrorCode() : 0};
}

using KelmarTest::AssertedCondition;

inline std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

} // namespace VexbindTest
