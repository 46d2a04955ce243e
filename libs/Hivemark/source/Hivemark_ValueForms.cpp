#include "Hivemark_ValueForms.h"

namespace Hivemark {
namespace Private {

Textura::StringT<char16_t> TextFromData(const ByteArray& data)
{
    int units = data.Count() / 2;
    const unsigned char* bytes = data.GetData();
    auto unitAt = [bytes](int i) { return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
    while (units > 0 && unitAt(units - 1) == 0)
        --units;
    Textura::StringT<char16_t> text;
    if (units == 0)
        return text;
    text.Alloc(units);
    char16_t* chars = text.str();
    for (int i = 0; i < units; ++i)
        chars[i] = unitAt(i);
    return text;
}

bool DwordFromData(const ByteArray& data, std::uint32_t& value)
{
    if (data.Count() < 4)
        return false;
    const unsigned char* b = data.GetData();
    value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return true;
}

Textura::StringT<char16_t> JoinKeyPath(const Textura::StringT<char16_t>& path,
                                       const Textura::StringT<char16_t>& name)
{
    if (path.IsEmpty())
        return name;
    if (path[path.Length() - 1] == u'\\')
        return path + name;
    return path + u'\\' + name;
}

bool SameNameIC(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b)
{
    if (a.Length() != b.Length())
        return false;
    const Textura::StringT<char16_t> la = a.LowerCase();
    const Textura::StringT<char16_t> lb = b.LowerCase();
    return Textura::StrCompareBinary(la.c_str(), la.Length(), lb.c_str(), lb.Length()) == 0;
}

} // namespace Private
} // namespace Hivemark
