// Helpers of the ZEPT tests: values and their conversions; raised texts and strings
// as standard strings come from the shared test helpers.
#pragma once

#include <ZEPT_Value.h>

#include <Holdwell_RefObject.h>

#include <Faulter_Errors.h>
#include <Faulter_Exceptions.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

namespace ZeptTest {

using KelmarTest::Narrow;
using KelmarTest::RaisedText;
using KelmarTest::Wide;

template <class T>
ZEPT::IValuePtr Make(const T& payload)
{
    return ZEPT::IValuePtr(new ZEPT::Value<T>(payload));
}

inline ZEPT::IValuePtr Text(const char16_t* text)
{
    return Make(ZEPT::StringW(text));
}

inline ZEPT::IValuePtr TextA(const char* text)
{
    return Make(ZEPT::StringA(text));
}

template <class T>
T As(const ZEPT::IValuePtrC& value)
{
    T out{};
    ZEPT::Convert(out, value);
    return out;
}

template <class T>
T As(const ZEPT::VariantValue& value)
{
    T out{};
    ZEPT::Convert(out, value);
    return out;
}

// An object kept in pointer values.
class Probe : public Holdwell::RefObject
{};

} // namespace ZeptTest

ZEPT_DEFINE_TYPE_NAME(ZeptTest::Probe, "ZeptTest::Probe");
