// Helpers of the Pathwise tests: a temporary folder that is removed afterwards,
// ASCII text in either width, and the information of a raised error.
#pragma once

#include <Faulter_Errors.h>
#include <Faulter_ExceptionInfo.h>
#include <Textura_String.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pathwise-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        std::error_code ignored;
        for (auto& entry : std::filesystem::recursive_directory_iterator(m_path, ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    void File(const std::string& name, const std::string& content = "x") const
    {
        std::ofstream(*this / name) << content;
    }
    void Folder(const std::string& name) const { std::filesystem::create_directories(*this / name); }

private:
    std::string m_path;
};

} // namespace PathwiseTest
