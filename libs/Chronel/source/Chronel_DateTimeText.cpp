// The reader of DateTime over text in memory.
#include "Chronel_DateTime.h"

#include "Chronel_DateReaders.h"
#include "Chronel_StreamCursor.h"
#include "Chronel_SystemTime.h"
#include "Chronel_TextCursor.h"

namespace Chronel {

using namespace Private;

namespace {

// Reads a date-time at the cursor; the value changes only on srOK.
template <class Cursor>
void ReadInto(DateTime& value, Cursor& in, DateTime::StreamReadResult& result, LCID locale)
{
    // Year, month, day, hour, minute, second, milliseconds: the order in which FieldsToTicks takes
    // them below.
    int fields[7] = {};
    std::uint64_t ticks = 0;
    result = ReadDateTimeFields(in, fields, locale);
    if (result != DateTime::srOK)
        return;
    // Text can be readable and still name no moment the tick count can hold. That is reported as
    // srInvalidFormat here, where DateTime::Combine would raise for the same fields.
    if (!FieldsToTicks(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], ticks)) {
        result = DateTime::srInvalidFormat;
        return;
    }
    // FILETIME takes the low half first: 0x100000002 ticks become low 2 and high 1, which Copy
    // joins again.
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    value.Copy(time);
}

// Any failure replaces the value with the default. Passing the object itself as the default keeps
// its old value, since ReadInto hasn't touched it by then.
template <class C>
DateTime::StreamReadResult ReadText(DateTime& value, const Textura::LightStringT<C>& text,
                                    const DateTime& defaultValue, LCID locale)
{
    MemCursorT<C> in(text);
    DateTime::StreamReadResult result = DateTime::srOK;
    ReadInto(value, in, result, locale);
    if (result != DateTime::srOK)
        value = defaultValue;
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

// ---- text streams ------------------------------------------------------------------

namespace Chronel {

using namespace Private;

// The branch is chosen at compile time because the two strings have different types, and each
// stream is given only its own.
template <class C>
void DateTime::WriteTo_(Holdwell::CoPtr<Streams::TextWriteStreamT<C>> stream, LCID locale) const
{
    // Written whole: the stream's radix, fill and width apply to numbers only.
    if constexpr (sizeof(C) == 1)
        stream->WriteString(ToStringA(locale));
    else
        stream->WriteString(ToStringW(locale));
}

// Unlike FromString there is no default: on failure the object keeps its value and only the result
// tells. The stream is dereferenced at once, so it must not be null.
template <class C>
void DateTime::ReadT(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream, StreamReadResult& result,
                     LCID locale)
{
    StreamCursorT<C> in(*stream);
    ReadInto(*this, in, result, locale);
}

// Hands the date fields to the caller and leaves this object alone. No FieldsToTicks check is made
// here; that happens once the caller passes the parts to Combine.
template <class C>
DateTime::StreamReadResult DateTime::ReadDatePart(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream,
                                                  int& year, int& month, int& day, LCID locale)
{
    StreamCursorT<C> in(*stream);
    return ReadDateTimeDate(in, year, month, day, locale);
}

// Counterpart of ReadDatePart for the clock fields, with the same division of work: the caller
// joins them with a date.
template <class C>
DateTime::StreamReadResult DateTime::ReadTimePart(Holdwell::CoPtr<Streams::TextReadStreamT<C>> stream,
                                                  int& hour, int& minute, int& second, int& milliseconds,
                                                  LCID locale)
{
    StreamCursorT<C> in(*stream);
    return ReadDateTimeTime(in, hour, minute, second, milliseconds, locale);
}

// The template bodies stand in this source file, so other sources can link only to the forms
// instantiated here. A new stream template needs a line in this macro.
#define CHRONEL_DATETIME_STREAM_FORMS(C)                                                                     \
    template void DateTime::WriteTo_<C>(Holdwell::CoPtr<Streams::TextWriteStreamT<C>>, LCID) const;          \
    template void DateTime::ReadT<C>(Holdwell::CoPtr<Streams::TextReadStreamT<C>>, StreamReadResult&, LCID); \
    template DateTime::StreamReadResult DateTime::ReadDatePart<C>(                                           \
        Holdwell::CoPtr<Streams::TextReadStreamT<C>>, int&, int&, int&, LCID);                               \
    template DateTime::StreamReadResult DateTime::ReadTimePart<C>(                                           \
        Holdwell::CoPtr<Streams::TextReadStreamT<C>>, int&, int&, int&, int&, LCID);
// One use for each character type; another type would need its own line before the #undef.
CHRONEL_DATETIME_STREAM_FORMS(char)
CHRONEL_DATETIME_STREAM_FORMS(char16_t)
#undef CHRONEL_DATETIME_STREAM_FORMS

} // namespace Chronel
