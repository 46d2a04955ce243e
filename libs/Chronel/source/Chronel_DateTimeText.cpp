// The reader of DateTime over text in memory.
#include "Chronel_DateTime.h"

#include "Chronel_DateReaders.h"
#include "Chronel_SystemTime.h"
#include "Chronel_TextCursor.h"

namespace Chronel {

using namespace Private;

namespace {

template <class C>
DateTime::StreamReadResult ReadText(DateTime& value, const Textura::LightStringT<C>& text,
                                    const DateTime& defaultValue, LCID locale)
{
    MemCursorT<C> in(text);
    int fields[7] = {};
    std::uint64_t ticks = 0;
    DateTime::StreamReadResult result = ReadDateTimeFields(in, fields, locale);
    if (result == DateTime::srOK &&
        !FieldsToTicks(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], ticks))
        result = DateTime::srInvalidFormat;
    if (result == DateTime::srOK) {
        const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        value.Copy(time);
    } else {
        value = defaultValue;
    }
    return result;
}

} // namespace

DateTime::StreamReadResult DateTime::FromString(const Textura::LightStringT<char>& text,
                                                const DateTime& defaultValue, LCID locale)
{
    return ReadText(*this, text, defaultValue, locale);
}

DateTime::StreamReadResult DateTime::FromString(const Textura::LightStringT<char16_t>& text,
                                                const DateTime& defaultValue, LCID locale)
{
    return ReadText(*this, text, defaultValue, locale);
}

} // namespace Chronel
