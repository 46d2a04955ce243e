// INI text from outside: reading never fails, and what is written reads back into
// the same content (writing it again gives the same text).
#include "Pathwise_IniFile.h"

#include <Faulter_Exceptions.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Pathwise::IniFile first;
    first.ReadFromString(
        Textura::LightStringT<char>(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    Textura::StringT<char> written, again;
    first.WriteToString(written);
    Pathwise::IniFile second;
    second.ReadFromString(written);
    second.WriteToString(again);
    if (Textura::StrCompareBinary(written.c_str(), written.Length(), again.c_str(), again.Length()) != 0)
        std::abort();

    // The bytes as a value: refused, or read back as they were.
    const Textura::StringT<char> value(reinterpret_cast<const char*>(data), static_cast<int>(size));
    try {
        second.SetValue("fuzz", "value", value);
    } catch (const Faulter::InformativeException&) {
        return 0;
    }
    second.WriteToString(written);
    Pathwise::IniFile third;
    third.ReadFromString(written);
    Textura::StringT<char> back;
    third.GetValue("fuzz", "value", back, "");
    if (Textura::StrCompareBinary(value.c_str(), value.Length(), back.c_str(), back.Length()) != 0)
        std::abort();
    return 0;
}
