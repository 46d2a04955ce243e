#include "KelmarDef_Keys.h"

#include "support/KelmarDef_Resources.h"

#include <algorithm>
#include <string>

namespace KelmarDef {

namespace {

using String = Textura::StringT<char16_t>;
using LightString = Textura::LightStringT<char16_t>;

// Only the space character is trimmed.
LightString Trim(const LightString& text)
{
    int first = 0, last = text.Length();
    while (first < last && text.c_str()[first] == u' ')
        ++first;
    while (last > first && text.c_str()[last - 1] == u' ')
        --last;
    return LightString(text.c_str() + first, last - first);
}

// The first n characters (the whole text when shorter).
LightString Left(const LightString& text, int n)
{
    return LightString(text.c_str(), std::min(n, text.Length()));
}

// From position p, at most n characters (empty when the text is shorter than p).
LightString Mid(const LightString& text, int p, int n)
{
    if (p >= text.Length())
        return LightString();
    return LightString(text.c_str() + p, std::min(n, text.Length() - p));
}

String Padded(const LightString& part, char16_t fill, bool left)
{
    const LightString trimmed = Trim(part);
    const int missing = std::max(0, 8 - trimmed.Length());
    std::u16string text(static_cast<std::size_t>(missing), fill);
    const std::u16string body(trimmed.c_str() ? trimmed.c_str() : u"",
                              static_cast<std::size_t>(trimmed.Length()));
    text = left ? text + body : body + text;
    return String(text.c_str(), static_cast<int>(text.size()));
}

} // namespace

template <class Traits>
KeyT<Traits>::KeyT(const LightString& type, const LightString& code) : m_Text(Copy_(type, String(code)))
{}

template <class Traits>
KeyT<Traits>::KeyT(const LightString& text)
{
    const LightString trimmed = Trim(text);
    if (trimmed.Length() > 0)
        m_Text = Copy_(Left(trimmed, 8), Mid(trimmed, 8, 8), Mid(trimmed, 16, 32));
}

template <class Traits>
typename KeyT<Traits>::String KeyT<Traits>::Copy_(const LightString& type, String code)
{
    const LightString trimmed = Trim(LightString(code));
    return Copy_(type, Left(trimmed, 8), Mid(trimmed, 8, 32));
}

template <class Traits>
typename KeyT<Traits>::String KeyT<Traits>::Copy_(const LightString& type, const LightString& number,
                                                  const LightString& suffix)
{
    String text = FormatType(type);
    text += FormatNumber(number);
    text += FormatSuffix(suffix);
    return text;
}

template <class Traits>
typename KeyT<Traits>::String KeyT<Traits>::FormatType(const LightString& part)
{
    return Padded(part, u' ', false);
}

template <class Traits>
typename KeyT<Traits>::String KeyT<Traits>::FormatNumber(const LightString& part)
{
    return Padded(part, u'0', true);
}

template <class Traits>
typename KeyT<Traits>::String KeyT<Traits>::FormatSuffix(const LightString& part)
{
    return String(Trim(part));
}

template <class Traits>
typename KeyT<Traits>::LightString KeyT<Traits>::TypeOf_(const String& text)
{
    LightString type = Left(LightString(text), 8);
    int length = type.Length();
    while (length > 0 && type.c_str()[length - 1] == u' ')
        --length;
    return LightString(type.c_str(), length);
}

template <class Traits>
typename KeyT<Traits>::String KeyT<Traits>::GetCode() const
{
    return String(Mid(LightString(m_Text), 8, 40));
}

template <class Traits>
typename KeyT<Traits>::String KeyT<Traits>::GetSuffix() const
{
    return String(Mid(LightString(m_Text), 16, 32));
}

template class KeyT<DocKeyTraits>;
template class KeyT<BlockKeyTraits>;

bool IsCommonKeyRange(const Textura::StringT<char16_t>& name)
{
    const LightString text(name);
    auto is = [&](const char16_t* literal) {
        const LightString other(literal);
        return text.Length() == other.Length() &&
               std::char_traits<char16_t>::compare(text.c_str(), other.c_str(), text.Length()) == 0;
    };
    return is(u"RootProp") || is(u"PropSet");
}

int KeyPartLength(const LightString& part)
{
    return Trim(part).Length();
}

void CheckKeyNumber(const LightString& number)
{
    if (KeyPartLength(number) > KEY_NUMBER_LENGTH)
        Private::ThrowResourceError(Private::IDS_ERR_KEY_NUMBER_TOO_LONG, "IDS_ERR_KEY_NUMBER_TOO_LONG",
                                    String(number).SQuote());
}

void CheckKeySuffix(const LightString& suffix)
{
    if (KeyPartLength(suffix) > KEY_SUFFIX_LENGTH)
        Private::ThrowResourceError(Private::IDS_ERR_KEY_SUFFIX_TOO_LONG, "IDS_ERR_KEY_SUFFIX_TOO_LONG",
                                    String(suffix).SQuote());
}

} // namespace KelmarDef
