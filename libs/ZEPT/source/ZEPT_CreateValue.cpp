#include "ZEPT_CreateValue.h"

#include <Faulter_Errors.h>

namespace ZEPT {

namespace {

// The text constructor: parsed, or for wide text the text itself.
template <class T>
IValuePtr Parsed(const StringW& text)
{
    return IValuePtr(new Value<T>(text));
}

struct Maker
{
    const char* name;
    IValuePtr (*make)(const StringW& text);
};

// In the order the names are tried.
const Maker kMakers[] = {
    {"Textura::StringT<char>", Parsed<StringA>},
    {"Textura::StringT<wchar_t>", Parsed<StringW>},
    {"signed char", Parsed<signed char>},
    {"unsigned char", Parsed<unsigned char>},
    {"short", Parsed<short>},
    {"unsigned short", Parsed<unsigned short>},
    {"int", Parsed<int>},
    {"unsigned int", Parsed<unsigned int>},
    {"__int64", Parsed<long long>},
    {"unsigned __int64", Parsed<unsigned long long>},
    {"float", Parsed<float>},
    {"double", Parsed<double>},
    {"bool", Parsed<bool>},
    {"Chronel::DateTime", Parsed<Chronel::DateTime>},
};

} // namespace

IValuePtr CreateValue(const Textura::LightStringT<char>& typeName, const Textura::StringT<char16_t>& text)
{
    for (const Maker& maker : kMakers) {
        if (Textura::StrCompare(typeName.c_str(), typeName.Length(), maker.name,
                                static_cast<int>(std::strlen(maker.name))) == 0)
            return maker.make(text);
    }
    Faulter::ThrowException("Function %s could not interpret datatype %s", "CreateValue", typeName);
}

IValuePtr CreateByteArrayValue(const void* data, int count)
{
    if (!data || count <= 0)
        return {};
    // Held through the interface from the start: a failing copy then releases the
    // value through its own class.
    auto* bytes = new ByteArrayValue();
    IValuePtr value(bytes);
    bytes->GetValue().Assign(static_cast<const unsigned char*>(data), count);
    return value;
}

} // namespace ZEPT
