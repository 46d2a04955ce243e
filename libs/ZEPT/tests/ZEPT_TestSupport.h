// Helpers of the ZEPT tests: raised texts, strings as standard strings, values.
#pragma once

#include <ZEPT_Value.h>

#include <Holdwell_RefObject.h>

#include <Faulter_Errors.h>
#include <Faulter_Exceptions.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ZeptTest {

inline std::string RaisedText(const std::function<void()>& raise)
{
    try {
        raise();
    } catch (const Faulter::InformativeException& e) {
        return e.GetExceptionInfo()->GetMessage();
    }
    return "<nothing raised>";
}

inline std::string Narrow(const Textura::StringT<char>& s)
{
    return s.IsEmpty() ? std::string() : std::string(s.c_str(), static_cast<std::size_t>(s.Length()));
}

inline std::u16string Wide(const Textura::StringT<char16_t>& s)
{
    return s.IsEmpty() ? std::u16string() : std::u16string(s.c_str(), static_cast<std::size_t>(s.Length()));
}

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
