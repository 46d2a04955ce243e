// What the element types share in building their binary keys and writing
// themselves into node dumps.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Streams_TextDebug.h>
#include <Textura_String.h>
#include <vosk_BinaryKeys.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace KelmarIdxStream {
namespace Private {

// The bytes of a binary key, component by component.
class ElementKeyBytes
{
public:
    // The text in the ANSI code page, then one zero byte.
    void PutAnsiString(const Textura::StringT<char16_t>& text)
    {
        // The ANSI code page holds ASCII as it is: only other text is converted.
        const char16_t* const units = text.c_str();
        const auto count = static_cast<std::size_t>(text.Length());
        if (std::all_of(units, units + count, [](char16_t unit) { return unit < 0x80; })) {
            const std::size_t at = m_Bytes.size();
            m_Bytes.resize(at + count);
            std::transform(units, units + count, m_Bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           [](char16_t unit) { return static_cast<char>(unit); });
        } else {
            const Textura::StringT<char> ansi(text);
            m_Bytes.append(ansi.c_str(), static_cast<std::size_t>(ansi.Length()));
        }
        m_Bytes.push_back('\0');
    }
    // Most significant byte first, so that byte order is numeric order.
    void PutBigEndian(std::int32_t value)
    {
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8)
            m_Bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }
    void PutByte(unsigned char value) { m_Bytes.push_back(static_cast<char>(value)); }
    void Reserve(std::size_t bytes) { m_Bytes.reserve(bytes); }

    vosk::BinaryKey GetBinaryKey() const
    {
        return vosk::BinaryKey(m_Bytes.data(), static_cast<int>(m_Bytes.size()));
    }

private:
    std::string m_Bytes;
};

// An element's debug text, "NULL" for an empty element.
template <class I>
std::string DebugTextOf(const Holdwell::CoPtr<I>& element)
{
    if (element.IsNull())
        return "NULL";
    const Textura::StringT<char> text = Streams::GetTextDebug(Holdwell::CoPtrC<IUnknown>(element));
    return std::string(text.c_str(), static_cast<std::size_t>(text.Length()));
}

} // namespace Private
} // namespace KelmarIdxStream
