// Helpers of the DOM and XSLT tests: text in both widths, the message of a raised
// error, and a temporary folder removed afterwards.
#pragma once

#include <Faulter_Errors.h>
#include <Faulter_ExceptionInfo.h>
#include <Textura_String.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace MarkwellDomTest {

inline Textura::StringT<char16_t> W(std::u16string_view s)
{
    return Textura::StringT<char16_t>(s.data(), static_cast<int>(s.size()));
}

inline Textura::StringT<char16_t> W(const std::string& ascii)
{
    const std::u16string wide(ascii.begin(), ascii.end());
    return W(std::u16string_view(wide));
}

inline std::u16string U(const Textura::LightStringT<char16_t>& s)
{
    return s.IsEmpty() ? std::u16string() : std::u16string(s.c_str(), static_cast<std::size_t>(s.Length()));
}

inline std::string A(const Textura::LightStringT<char>& s)
{
    return s.IsEmpty() ? std::string() : std::string(s.c_str(), static_cast<std::size_t>(s.Length()));
}

// The narrow message raised by `raise`.
inline std::string Raised(const std::function<void()>& raise)
{
    try {
        raise();
    } catch (const Faulter::InformativeException& e) {
        const char* text = e.GetExceptionInfo()->GetMessage();
        return text ? text : "";
    }
    ADD_FAILURE() << "nothing was raised";
    return {};
}

class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "markwell-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    std::string File(const std::string& name, const std::string& content) const
    {
        std::ofstream(*this / name, std::ios::binary) << content;
        return *this / name;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream s;
        s << file.rdbuf();
        return s.str();
    }
    int Count() const
    {
        int n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_path))
            ++n;
        return n;
    }

private:
    std::string m_path;
};

} // namespace MarkwellDomTest
