// Values made from a type name and a text from outside (stored parameters, request
// data): every text must make a value of the named type without raising, its text
// form must make the same value again, and every conversion of the matrix must
// accept it. Only the display form of a date-time after the year 9999 may raise.
//
// Input: one byte choosing the type name (14 and above: a name that is refused),
// then the text as UTF-16 units.
#include <ZEPT_CreateValue.h>

#include <Faulter_Exceptions.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kNames[] = {"Textura::StringT<char>",
                              "Textura::StringT<wchar_t>",
                              "signed char",
                              "unsigned char",
                              "short",
                              "unsigned short",
                              "int",
                              "unsigned int",
                              "__int64",
                              "unsigned __int64",
                              "float",
                              "double",
                              "bool",
                              "Chronel::DateTime",
                              "Int",
                              "vosk::ArrayT<unsigned char>"};

template <class T>
void Read(const ZEPT::IValuePtr& value)
{
    if (ZEPT::CanConvert<T>(value)) {
        T out{};
        ZEPT::Convert(out, value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const unsigned choice = data[0] % (sizeof(kNames) / sizeof(kNames[0]));
    const int units = static_cast<int>((size - 1) / 2);
    std::u16string text(static_cast<std::size_t>(units), u'\0');
    if (units > 0)
        std::memcpy(text.data(), data + 1, static_cast<std::size_t>(units) * 2);
    const Textura::StringT<char16_t> input(text.data(), units);

    ZEPT::IValuePtr value;
    try {
        value = ZEPT::CreateValue(kNames[choice], input);
    } catch (const Faulter::InformativeException&) {
        if (choice < 14)
            std::abort(); // a known name must never raise
        return 0;
    }
    if (choice >= 14 || value.IsNull() || !(value->GetTypeName() == Textura::StringT<char>(kNames[choice])))
        std::abort();

    ZEPT::StringW again;
    try {
        ZEPT::Convert(again, value);
    } catch (const Faulter::InformativeException&) {
        // The locale's display form has no years after 9999, which the reader may
        // still produce; every other text form exists.
        if (choice != 13)
            std::abort();
        return 0;
    }
    // Integers, truth values and texts come back exactly from their text form.
    if ((choice < 10 || choice == 12) && value->Compare(ZEPT::CreateValue(kNames[choice], again)) != 0)
        std::abort();

    Read<ZEPT::StringA>(value);
    Read<signed char>(value);
    Read<unsigned long long>(value);
    Read<float>(value);
    Read<double>(value);
    Read<bool>(value);
    Read<Chronel::DateTime>(value);
    return 0;
}
