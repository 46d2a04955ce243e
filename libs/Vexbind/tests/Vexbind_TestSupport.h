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
    try {
        raise();
    } catch (const Faulter::InformativeException& e) {
        Raised r{e.what()};
        zunt::Pointers::RefPtr<Faulter::IExceptionWithCodeInfo> code(e.GetExceptionInfo());
        if (!code.IsNull())
            r.code = code->GetErrorCode();
        return r;
    }
    ADD_FAILURE() << "nothing was thrown";
    return {"<nothing thrown>"};
}

using KelmarTest::AssertedCondition;

inline std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

} // namespace VexbindTest
