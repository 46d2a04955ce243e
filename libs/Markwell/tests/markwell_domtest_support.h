// Helpers of the DOM, XSLT and job tests: text in both widths, the message of a
// raised error, and a temporary folder removed afterwards.
#pragma once

#include <Textura_String.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>
#include <vosk_Arrays.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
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
    return KelmarTest::Wide(Textura::StringT<char16_t>(s));
}

inline std::string A(const Textura::LightStringT<char>& s)
{
    return KelmarTest::Narrow(Textura::StringT<char>(s));
}

// The bytes of a text, for inputs read in place.
inline vosk::ArrayT<unsigned char> Bytes(const std::string& text)
{
    vosk::ArrayT<unsigned char> bytes;
    for (const char c : text)
        bytes.Add(static_cast<unsigned char>(c));
    return bytes;
}

inline std::string Raised(const std::function<void()>& raise)
{
    return KelmarTest::RaisedText(raise);
}

// A temporary folder with paths as narrow text, files written and read whole.
class TempFolder
{
public:
    std::string Path() const { return m_folder.Root().string(); }
    std::string operator/(const std::string& name) const { return m_folder.Path(name).string(); }
    std::string File(const std::string& name, const std::string& content) const
    {
        KelmarTest::WriteFile(m_folder.Path(name), content);
        return *this / name;
    }
    static std::string Read(const std::string& path) { return KelmarTest::ReadFile(path); }
    int Count() const
    {
        const std::filesystem::directory_iterator entries(m_folder.Root());
        return static_cast<int>(std::distance(begin(entries), end(entries)));
    }

private:
    KelmarTest::TemporaryFolder m_folder{"markwell"};
};

} // namespace MarkwellDomTest
