// Helpers of the Pathwise tests: a temporary folder that is removed afterwards,
// ASCII text in either width, and the information of a raised error.
#pragma once

#include <Faulter_Errors.h>
#include <Faulter_ExceptionInfo.h>
#include <Textura_String.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace PathwiseTest {

template <class T>
Textura::StringT<T> S(const std::string& ascii)
{
    const std::basic_string<T> text(ascii.begin(), ascii.end());
    return Textura::StringT<T>(text.c_str(), static_cast<int>(text.size()));
}

template <class T>
std::string A(const Textura::LightStringT<T>& s)
{
    return s.IsEmpty() ? std::string() : std::string(s.c_str(), s.c_str() + s.Length());
}

using KelmarTest::CodeOf;
using KelmarTest::Raised;

// A fresh folder under the temporary folder, removed with everything in it, with paths
// as narrow text.
class TempFolder
{
public:
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    void File(const std::string& name, const std::string& content = "x") const
    {
        KelmarTest::WriteFile(*this / name, content);
    }
    void Folder(const std::string& name) const { std::filesystem::create_directories(*this / name); }

private:
    KelmarTest::TemporaryFolder m_folder{"pathwise"};
    std::string m_path = m_folder.Root().string();
};

} // namespace PathwiseTest
