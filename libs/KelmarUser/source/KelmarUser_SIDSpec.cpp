#include "KelmarUser_SIDSpec.h"

#include <Textura_Compare.h>
#include <vosk_Arrays.h>

#include <bit>
#include <cstring>

namespace KelmarUser {

namespace {

constexpr std::uint32_t Mix(std::uint32_t h, std::uint32_t c)
{
    return std::rotl(h ^ c, 5);
}

struct KindForm
{
    SIDSpecTypeEnum kind;
    const char* narrow;
    const char16_t* wide;
};

constexpr KindForm kForms[] = {
    {tUID, "tUID", u"tUID"},
    {tGID, "tGID", u"tGID"},
    {tEveryone, "tEveryone", u"tEveryone"},
};

// The forms as strings, made once when the library loads; the enumerations iterate
// over them.
template <class C>
vosk::ArrayT<Textura::StringT<C>> MakeForms()
{
    vosk::ArrayT<Textura::StringT<C>> forms;
    for (const KindForm& form : kForms) {
        if constexpr (sizeof(C) == 1)
            forms.Add(Textura::StringT<C>(form.narrow));
        else
            forms.Add(Textura::StringT<C>(form.wide));
    }
    return forms;
}

const vosk::ArrayT<Textura::StringT<char>> g_FormsA = MakeForms<char>();
const vosk::ArrayT<Textura::StringT<char16_t>> g_FormsW = MakeForms<char16_t>();

template <class C>
const vosk::ArrayT<Textura::StringT<C>>& Forms()
{
    if constexpr (sizeof(C) == 1)
        return g_FormsA;
    else
        return g_FormsW;
}

template <class C>
Textura::StringT<C> ToText(SIDSpecTypeEnum kind)
{
    for (int i = 0; i < Forms<C>().Count(); ++i)
        if (kForms[i].kind == kind)
            return Forms<C>()[i];
    return Textura::StringT<C>();
}

template <class C>
bool FromText(const Textura::LightStringT<C>& text, SIDSpecTypeEnum& out)
{
    for (int i = 0; i < Forms<C>().Count(); ++i) {
        const Textura::StringT<C>& form = Forms<C>()[i];
        if (Textura::StrCompareBinary(form.c_str(), form.Length(), text.c_str(), text.Length()) == 0) {
            out = kForms[i].kind;
            return true;
        }
    }
    return false;
}

} // namespace

int SIDSpec::GetHashValue() const
{
    const Textura::StringT<char16_t>& value = m_Value.Get();
    return HashValue(m_Type, value.c_str(), value.Length());
}

int SIDSpec::HashValue(SIDSpecTypeEnum kind, const char16_t* value, int length)
{
    std::uint32_t h = 0;
    if (kind != tEveryone)
        for (int i = 0; i < length; ++i)
            h = Mix(h, value[i]);
    h = Mix(h, static_cast<std::uint32_t>(kind));
    return static_cast<int>(h & 0x7FFFFFFFu);
}

int SIDSpec::Compare(const SIDSpec& a, const SIDSpec& b)
{
    const int d = static_cast<int>(a.m_Type) - static_cast<int>(b.m_Type);
    if (d != 0)
        return d;
    if (a.m_Type == tEveryone)
        return 0;
    const Textura::StringT<char16_t>& x = a.m_Value.Get();
    const Textura::StringT<char16_t>& y = b.m_Value.Get();
    return Textura::StrCompareBinary(x.c_str(), x.Length(), y.c_str(), y.Length());
}

Textura::StringT<char> EnumToStringA(SIDSpecTypeEnum kind)
{
    return ToText<char>(kind);
}
Textura::StringT<char16_t> EnumToStringW(SIDSpecTypeEnum kind)
{
    return ToText<char16_t>(kind);
}

bool StringAToEnum(const Textura::LightStringT<char>& text, SIDSpecTypeEnum& out)
{
    return FromText(text, out);
}

bool StringWToEnum(const Textura::LightStringT<char16_t>& text, SIDSpecTypeEnum& out)
{
    return FromText(text, out);
}

vosk::IteratorT_<Textura::StringT<char>> SIDSpecTypeEnum_GetEnumStringsA()
{
    return vosk::IteratorT_<Textura::StringT<char>>(vosk::ArrayIteratorT<Textura::StringT<char>>(&g_FormsA));
}

vosk::IteratorT_<Textura::StringT<char16_t>> SIDSpecTypeEnum_GetEnumStringsW()
{
    return vosk::IteratorT_<Textura::StringT<char16_t>>(
        vosk::ArrayIteratorT<Textura::StringT<char16_t>>(&g_FormsW));
}

} // namespace KelmarUser
