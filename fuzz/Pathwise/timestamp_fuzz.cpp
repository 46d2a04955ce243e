// Names found in a folder (the snapshots of a file store's history, any stray file
// beside them): the moment read from the digits that end a name must be the one
// that writing it into a name gives back, and bad digits only raise.
//
// Input: a file name, read as narrow bytes and as UTF-16 units.
#include "Pathwise_TimeStamp.h"

#include <Faulter_Errors.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <class T>
void Check(const Textura::LightStringT<T>& name)
{
    Chronel::DateTime read;
    try {
        read = Pathwise::GetFileNameTimeStamp(name);
    } catch (const Faulter::InformativeException&) {
        return;
    }
    if (read.IsEmpty())
        return;
    const T plain[] = {'x', '.', 'x', 'm', 'l', 0};
    const Textura::StringT<T> written =
        Pathwise::AddTimeStampToFileName(Textura::LightStringT<T>(plain), read);
    if (Pathwise::GetFileNameTimeStamp(written) != read)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Check(Textura::LightStringT<char>(text.data(), static_cast<int>(text.size())));
    std::u16string wide(size / 2, u'\0');
    std::memcpy(wide.data(), data, wide.size() * 2);
    Check(Textura::LightStringT<char16_t>(wide.data(), static_cast<int>(wide.size())));
    return 0;
}
