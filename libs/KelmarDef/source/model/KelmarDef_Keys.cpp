#include "KelmarDef_Keys.h"

#include "support/KelmarDef_Resources.h"

#include <Faulter_Errors.h>
#include <Textura_Compare.h>

#include <algorithm>
#include <iterator>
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

// Fixed classes: the digits of a number field are ASCII digits in every locale.
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

constexpr long long kMaxKeyNumber = 99999999;
constexpr char kFile[] = "KelmarDef_Keys";

bool SameUnits(const char16_t* a, const char16_t* b, int n)
{
    return n <= 0 || std::char_traits<char16_t>::compare(a, b, static_cast<std::size_t>(n)) == 0;
}

// Texts equal unit for unit are equal without asking the collation.
int CompareTexts(const LightString& a, const LightString& b)
{
    if (a.Length() == b.Length() && SameUnits(a.c_str(), b.c_str(), a.Length()))
        return 0;
    return Textura::StrCompare(a.c_str(), a.Length(), b.c_str(), b.Length());
}

bool IsDigitField(const char16_t* field)
{
    for (int i = 0; i < 8; ++i) {
        if (!IsDigit(field[i]))
            return false;
    }
    return true;
}

// The value of a number field with its prefix, a view into the field.
long long NumberValue(const LightString& field, LightString& prefix)
{
    const char16_t* c = field.c_str();
    int first = 0, last = field.Length();
    while (first < last && c[first] == u'0')
        ++first;
    int trailing = 0;
    while (last > first && !IsDigit(c[last - 1])) {
        --last;
        ++trailing;
    }
    int digits = first;
    while (digits < last && !IsDigit(c[digits]))
        ++digits;
    prefix = LightString(c + first, digits - first);
    long long value = 0;
    for (int i = digits; i < last && IsDigit(c[i]); ++i)
        value = value * 10 + (c[i] - u'0');
    while (trailing-- > 0)
        value *= 10;
    return value;
}

// A formatted key whose number field a counted key replaces in place: the type part
// and the suffix are what formatting them again gives.
bool HoldsFormattedParts(const LightString& text)
{
    const int n = text.Length();
    if (n < 16 || n > 48)
        return false;
    const char16_t* c = text.c_str();
    const bool typeFormatted = c[0] != u' ' || SameUnits(c, u"        ", 8);
    return typeFormatted && (n == 16 || (c[16] != u' ' && c[n - 1] != u' '));
}

// Writes the part, trimmed, at out, filled up to 8 units (a longer part stays whole)
// before it when `left`, behind it otherwise; gives the units written.
int PadInto(const LightString& part, char16_t fill, bool left, char16_t* out)
{
    const LightString trimmed = Trim(part);
    const int length = trimmed.Length();
    const int missing = std::max(0, 8 - length);
    std::fill_n(left ? out : out + length, missing, fill);
    std::copy_n(trimmed.c_str(), length, left ? out + missing : out);
    return missing + length;
}

// Whether the text is what formatting its parts gives (type and number 8 units each,
// neither starting nor ending with a space, the suffix trimmed): the text of the key
// made of it is the text itself.
bool ReadsAsItself(const LightString& text)
{
    const int n = text.Length();
    if (n < 16 || n > 48)
        return false;
    const char16_t* c = text.c_str();
    return c[0] != u' ' && c[8] != u' ' && c[15] != u' ' && (n == 16 || (c[16] != u' ' && c[n - 1] != u' '));
}

// Keys are made for every block read and every hit of a query: the units of a text
// go into one buffer, which one of a key's usual length finds on the stack, and
// become one string.
class KeyBuffer
{
public:
    explicit KeyBuffer(int capacity)
    {
        if (capacity > static_cast<int>(std::size(m_Stack))) {
            m_Heap.resize(static_cast<std::size_t>(capacity));
            m_pText = m_Heap.data();
        }
    }
    KeyBuffer(const KeyBuffer&) = delete;
    KeyBuffer& operator=(const KeyBuffer&) = delete;
    char16_t* End() { return m_pText + m_nLength; }
    void Grow(int units) { m_nLength += units; }
    String Text() const { return String(m_pText, m_nLength); }

private:
    char16_t m_Stack[64];
    std::u16string m_Heap;
    char16_t* m_pText = m_Stack;
    int m_nLength = 0;
};

String Padded(const LightString& part, char16_t fill, bool left)
{
    KeyBuffer text(std::max(8, part.Length()));
    text.Grow(PadInto(part, fill, left, text.End()));
    return text.Text();
}

// Type and number padded, the suffix trimmed, in one text.
String FormattedKey(const LightString& type, const LightString& number, const LightString& suffix)
{
    const LightString trimmedSuffix = Trim(suffix);
    KeyBuffer text(std::max(8, type.Length()) + std::max(8, number.Length()) + trimmedSuffix.Length());
    text.Grow(PadInto(type, u' ', false, text.End()));
    text.Grow(PadInto(number, u'0', true, text.End()));
    std::copy_n(trimmedSuffix.c_str(), trimmedSuffix.Length(), text.End());
    text.Grow(trimmedSuffix.Length());
    return text.Text();
}

// A code, trimmed, splits into the number (its first 8 units) and the suffix.
String FormattedCode(const LightString& type, const LightString& code)
{
    const LightString trimmed = Trim(code);
    return FormattedKey(type, Left(trimmed, 8), Mid(trimmed, 8, 32));
}

} // namespace

template <class Traits>
KeyT<Traits>::KeyT(const LightString& type, const LightString& code) : m_Text(FormattedCode(type, code))
{}

template <class Traits>
KeyT<Traits>::KeyT(const LightString& text)
{
    // A text read back from where a key was stored is mostly formatted already: then
    // formatting its parts again gives the text itself.
    if (ReadsAsItself(text)) {
        m_Text = String(text);
        return;
    }
    const LightString trimmed = Trim(text);
    if (trimmed.Length() > 0)
        m_Text = Copy_(Left(trimmed, 8), Mid(trimmed, 8, 8), Mid(trimmed, 16, 32));
}

template <class Traits>
typename KeyT<Traits>::String KeyT<Traits>::Copy_(const LightString& type, String code)
{
    return FormattedCode(type, code);
}

template <class Traits>
typename KeyT<Traits>::String KeyT<Traits>::Copy_(const LightString& type, const LightString& number,
                                                  const LightString& suffix)
{
    return FormattedKey(type, number, suffix);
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

template <class Traits>
typename KeyT<Traits>::String KeyT<Traits>::GetNumber() const
{
    return String(Mid(LightString(m_Text), 8, 8));
}

template <class Traits>
long long KeyT<Traits>::GetKeyNumber(String& prefix) const
{
    LightString view;
    const long long value = NumberValue(Mid(LightString(m_Text), 8, 8), view);
    prefix = String(view);
    return value;
}

template <class Traits>
int KeyT<Traits>::CompareNumber(const KeyT& key) const
{
    LightString prefix, keyPrefix;
    const long long value = NumberValue(Mid(LightString(m_Text), 8, 8), prefix);
    const long long keyValue = NumberValue(Mid(LightString(key.m_Text), 8, 8), keyPrefix);
    if (value != keyValue)
        return value < keyValue ? -1 : 1;
    return CompareTexts(prefix, keyPrefix);
}

template <class Traits>
long long KeyT<Traits>::GetNumberDistance(const KeyT& key) const
{
    if (CompareTexts(GetType_(), key.GetType_()) != 0)
        Faulter::ThrowAssertException("GetType() == key.GetType()", kFile, __LINE__);
    LightString prefix, keyPrefix;
    const long long nKeyNumber = NumberValue(Mid(LightString(m_Text), 8, 8), prefix);
    const long long nKeyNumber2 = NumberValue(Mid(LightString(key.m_Text), 8, 8), keyPrefix);
    if (nKeyNumber < 0)
        Faulter::ThrowAssertException("nKeyNumber >=0", kFile, __LINE__);
    if (nKeyNumber2 < 0)
        Faulter::ThrowAssertException("nKeyNumber2 >=0", kFile, __LINE__);
    if (CompareTexts(prefix, keyPrefix) != 0)
        return -1;
    return nKeyNumber - nKeyNumber2;
}

template <class Traits>
bool KeyT<Traits>::Counted_(long long n, KeyT& result) const
{
    const LightString text(m_Text);
    LightString prefix;
    long long value = NumberValue(Mid(text, 8, 8), prefix) + n;
    if (prefix.Length() != 0 || value < 0 || value > kMaxKeyNumber)
        return false;
    char16_t digits[8];
    for (int i = 7; i >= 0; --i, value /= 10)
        digits[i] = static_cast<char16_t>(u'0' + value % 10);
    if (HoldsFormattedParts(text)) {
        String counted(text.c_str(), text.Length());
        std::char_traits<char16_t>::copy(counted.str() + 8, digits, 8);
        result.m_Text = counted;
    } else {
        result.m_Text = Copy_(GetType_(), LightString(digits, 8), GetSuffix());
    }
    return true;
}

template <class Traits>
bool KeyT<Traits>::CanIncrement(int n) const
{
    KeyT ignored;
    return Counted_(n, ignored);
}

template <class Traits>
bool KeyT<Traits>::CanDecrement(int n) const
{
    KeyT ignored;
    return Counted_(-static_cast<long long>(n), ignored);
}

template <class Traits>
void KeyT<Traits>::Increment(int n)
{
    KeyT result;
    if (!Counted_(n, result))
        Faulter::ThrowException(u"The number %s cannot be added to the key %s", String().FromInt(n).SQuote(),
                                m_Text.SQuote());
    *this = result;
}

template <class Traits>
void KeyT<Traits>::Decrement(int n)
{
    KeyT result;
    if (!Counted_(-static_cast<long long>(n), result))
        Faulter::ThrowException(u"The number %s cannot be subtracted from the key %s",
                                String().FromInt(n).SQuote(), m_Text.SQuote());
    *this = result;
}

template <class Traits>
KeyT<Traits> KeyT<Traits>::operator+(int n) const
{
    KeyT result;
    if (!Counted_(n, result))
        Faulter::ThrowAssertException("CanIncrement()", kFile, __LINE__);
    return result;
}

template <class Traits>
KeyT<Traits> KeyT<Traits>::operator-(int n) const
{
    KeyT result;
    if (!Counted_(-static_cast<long long>(n), result))
        Faulter::ThrowAssertException("CanDecrement()", kFile, __LINE__);
    return result;
}

template <class Traits>
bool KeyT<Traits>::IsLowerAdjacentTo(const KeyT& key) const
{
    KeyT below;
    if (!key.Counted_(-1, below))
        return false;
    return CompareTexts(below.GetType_(), GetType_()) == 0 && below.CompareNumber(*this) == 0 &&
           CompareTexts(below.GetSuffix(), GetSuffix()) == 0;
}

template <class Traits>
bool KeyT<Traits>::IsUpperAdjacentTo(const KeyT& key) const
{
    KeyT above;
    if (!key.Counted_(1, above))
        return false;
    return CompareTexts(above.GetType_(), GetType_()) == 0 && above.CompareNumber(*this) == 0 &&
           CompareTexts(above.GetSuffix(), GetSuffix()) == 0;
}

template <class Traits>
void KeyT<Traits>::SetNumber(const LightString& number)
{
    m_Text = Copy_(GetType_(), number, GetSuffix());
}

template <class Traits>
void KeyT<Traits>::SetSuffix(const LightString& suffix)
{
    m_Text = Copy_(GetType_(), GetNumber(), suffix);
}

template <class Traits>
int KeyT<Traits>::Compare(const KeyT& other) const
{
    // Keys that differ only in number fields of 8 digits: equal units up to the
    // first pair of different digits give the collation's answer too, since those
    // digits carry different primary weights and nothing joins them into another
    // collation element.
    const int n = m_Text.Length();
    const char16_t* a = m_Text.c_str();
    const char16_t* b = other.m_Text.c_str();
    if (n >= 16 && n == other.m_Text.Length() && SameUnits(a, b, 8) && SameUnits(a + 16, b + 16, n - 16) &&
        IsDigitField(a + 8) && IsDigitField(b + 8)) {
        for (int i = 8; i < 16; ++i) {
            if (a[i] != b[i])
                return a[i] < b[i] ? -1 : 1;
        }
        return 0;
    }
    return CompareTexts(m_Text, other.m_Text);
}

template <class Traits>
int KeyT<Traits>::CompareOrdinal(const KeyT& other) const
{
    const LightString type = GetType_(), otherType = other.GetType_();
    const int byType =
        Textura::StrCompareBinary(type.c_str(), type.Length(), otherType.c_str(), otherType.Length());
    if (byType != 0)
        return byType;
    return Textura::StrCompareBinary(m_Text.c_str(), m_Text.Length(), other.m_Text.c_str(),
                                     other.m_Text.Length());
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
