// Query parameters from outside (the "Type" and "Value" of a "Param" element): every
// type name and text either makes a value whose written type name is the name asked
// for, or raises the system's error; nothing else.
//
// Input: one byte giving the type name's length in bytes, the name, then the text as
// UTF-16 units.
#include <Askwell_QueryParam.h>

#include <Faulter_Exceptions.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t nameLength = data[0] < size - 1 ? data[0] : size - 1;
    const std::string name(reinterpret_cast<const char*>(data + 1), nameLength);
    const std::size_t rest = size - 1 - nameLength;
    const int units = static_cast<int>(rest / 2);
    std::u16string text(static_cast<std::size_t>(units), u'\0');
    if (units > 0)
        std::memcpy(text.data(), data + 1 + nameLength, static_cast<std::size_t>(units) * 2);

    const Textura::StringT<char> typeName(name.data(), static_cast<int>(name.size()));
    try {
        const Askwell::QueryParam param(u"p", typeName, Textura::StringT<char16_t>(text.data(), units));
        const Textura::StringT<char> written = param.GetValueTypeName();
        if (std::string(written.IsEmpty() ? "" : written.c_str(), written.Length()) != name)
            std::abort();
        try {
            Askwell::ValueText(param.GetValue());
        } catch (const Faulter::InformativeException&) {
            // The locale's display form has no years after 9999.
            if (name != "DateTime")
                std::abort();
        }
    } catch (const Faulter::InformativeException&) {
        static const char* const kKnown[] = {"Null", "String",   "Integer",  "Float",
                                             "Bool", "DateTime", "ByteArray"};
        for (const char* known : kKnown) {
            if (name == known)
                std::abort();
        }
    }
    return 0;
}
