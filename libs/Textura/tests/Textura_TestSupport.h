// Helpers of the Textura tests.
#pragma once

#include <Faulter_Errors.h>

#include <platform/locale.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace TexturaTest {

// ASCII text in either width, and text of either width as bytes (its units cut to
// their low byte), for tests that run over both.
template <class T>
std::basic_string<T> Widen(const std::string& ascii)
{
    return std::basic_string<T>(ascii.begin(), ascii.end());
}

template <class T>
std::string Narrowed(const T* p, int n)
{
    return p ? std::string(p, p + n) : std::string();
}

// Pins the user's locale for the life of a scope; linguistic results depend on it.
class PinnedLocale
{
public:
    explicit PinnedLocale(platform::LCID lcid) { platform::SetUserDefaultLCID(lcid); }
    ~PinnedLocale() { platform::SetUserDefaultLCID(0); }
    PinnedLocale(const PinnedLocale&) = delete;
    PinnedLocale& operator=(const PinnedLocale&) = delete;
};

// A test over both character widths, in the German locale.
template <class T>
class GermanTest : public ::testing::Test
{
protected:
    PinnedLocale m_locale{platform::kLcidGermanGermany};
};

using CharTypes = ::testing::Types<char, char16_t>;

// Runs `raise` and returns the information of the error it raises (empty, with a
// test failure, when it raises none).
inline Faulter::ExceptionInfoPtr Raised(const std::function<void()>& raise)
{
    try {
        raise();
    } catch (const Faulter::InformativeException& e) {
        return e.GetExceptionInfo();
    }
    ADD_FAILURE() << "nothing was raised";
    return {};
}

// The error code of the raised error, or -1 when it carries none.
inline int RaisedCode(const std::function<void()>& raise)
{
    zunt::Pointers::RefPtr<Faulter::IExceptionWithCodeInfo> withCode(Raised(raise));
    return withCode ? withCode->GetErrorCode() : -1;
}

inline std::string RaisedText(const std::function<void()>& raise)
{
    Faulter::ExceptionInfoPtr info = Raised(raise);
    return info ? info->GetMessage() : std::string("<nothing raised>");
}

// The assertion text the error library builds.
inline std::string AssertionText(const std::string& condition, const std::string& file, int line)
{
    return "ASSERTION FAILED:\r\n\r\n" + condition + "\r\n\r\nFILE=" + file +
           "\r\nLINE=" + std::to_string(line);
}

} // namespace TexturaTest
