// The parser's UTF-8 bytes (platform::xml::Utf8Events) as the readers' UTF-16 texts: a
// value widened on the stack or into a string (a UTF-16 name of the events as a view:
// ViewOf, markwell_xmlcontenthandler.h). A reader of the byte events widens a value
// only where it becomes text, and then once.
#pragma once

#include "markwell_xmlcontenthandler.h"

#include <Textura_String.h>
#include <platform/xmlsaxutf8.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace Markwell {

// A value's bytes widened, on the stack when short; the view lives as long as the object.
class WideText
{
public:
    explicit WideText(std::string_view bytes)
    {
        char16_t* out = m_Room;
        if (bytes.size() > kRoom) [[unlikely]] {
            m_Long.resize(bytes.size());
            out = m_Long.data();
        }
        m_View = XMLView(out, static_cast<int>(platform::xml::WidenUtf8(bytes, out)));
    }
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;

    const XMLView& View() const { return m_View; }

private:
    static constexpr std::size_t kRoom = 64;
    char16_t m_Room[kRoom];
    std::u16string m_Long;
    XMLView m_View;
};

// `text` becomes the value's characters, widened straight into the string's own block
// (a value has at most as many units as bytes; text beyond ASCII has fewer).
inline void SetWidened(Textura::StringT<char16_t>& text, std::string_view bytes)
{
    const int n = static_cast<int>(bytes.size());
    text.Alloc(n);
    if (n == 0)
        return;
    const int units = static_cast<int>(platform::xml::WidenUtf8(bytes, text.str()));
    if (units != n)
        text.ReAlloc(units);
}
// A string of the value's characters.
inline Textura::StringT<char16_t> WidenedString(std::string_view bytes)
{
    Textura::StringT<char16_t> text;
    SetWidened(text, bytes);
    return text;
}

// "xmlns" or "xmlns:<prefix>", on the bytes: the parser reports namespace declarations
// among the attributes.
inline bool IsNamespaceDeclaration(std::string_view qName)
{
    return qName.starts_with("xmlns") && (qName.size() == 5 || qName[5] == ':');
}

} // namespace Markwell
