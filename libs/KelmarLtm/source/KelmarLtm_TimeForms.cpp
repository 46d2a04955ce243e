// The forms of a time range: binary, interval, key, text and debug forms, and text
// in dating-expression syntax read back through the parser.
//
// A date in every binary form (5 bytes):
//
//   offset  size  field
//   0       4     day number, signed, most significant byte first (FF FF FF FF: empty)
//   4       1     calendar code (0 by date, 1 Julian, 2 Gregorian)
//
// Value form (WriteTo, ReadFrom):
//
//   offset  size   field
//   0       1      kind: 0 empty, 1 interval, 2 set
//   1       10     kind 1: start date, end date
//   1       4      kind 2: interval count n, signed, least significant byte first
//   5       10*n   kind 2: the intervals in their stored order, start then end
//
// Interval form (WriteInterval) and reverse interval form (WriteReverseInterval):
// a presence byte (0 for the empty range, nothing follows), then the start and end
// date (reverse: end, then start) of the range's hull. The key form is the same
// bytes. Because the day numbers are big-endian, comparing two of these forms as
// unsigned bytes orders them by the first date, then its calendar, then the second
// date, for day numbers that are not negative.
#include "KelmarLtm_Resources.h"
#include "KelmarLtm_TimeObjects.h"

#include <KelmarLtm_Parser.h>
#include <KelmarLtm_TimeRange.h>

#include <Chronel_Locale.h>
#include <Streams_BinaryStreams.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_Errors.h>
#include <Streams_MemTypedStreams.h>
#include <Streams_TextStreams.h>
#include <vosk_BinaryKeys.h>

#include <cstdint>
#include <cstdio>

namespace KelmarLtm {

using Private::TimeInterval;
using Private::TimeObjectPtr;
using Private::TimeSet;

namespace {

using Chronel::Date;
using String = Textura::StringT<char16_t>;

// The first byte of the value form. These numbers are in stored data, so changing one makes
// existing values unreadable or read as another kind.
enum : unsigned char
{
    stEmpty = 0,
    stTimeInterval = 1,
    stTimeSet = 2,
};

// Names the operation in the error for an interval count that cannot fit in the bytes left.
constexpr const char* kReadOperation = "Streams::operator >> <Base>";

// Swapping twice gives the original back, so writing and reading share this function. Day number
// 2433283 is 0x00252103 and becomes 0x03212500; written least significant byte first, that puts 00
// 25 21 03 in the stream. The value -1 is unchanged by the swap. The work is done unsigned so that
// the sign bit moves like any other.
std::int32_t ByteSwapped(std::int32_t value)
{
    return static_cast<std::int32_t>(__builtin_bswap32(static_cast<std::uint32_t>(value)));
}

// Calls f(interval, index) for each interval of a non-empty range.
template <class F>
void ForEachInterval(const Private::TimeObject& object, const F& f)
{
    // A single interval is held directly and not as a set of one, so it is passed on with index 0.
    // Callers test for the null object of an empty range before they get here.
    if (object.IsTimeInterval()) {
        f(static_cast<const TimeInterval&>(object), 0);
        return;
    }
    // The cast is unchecked: whatever is not an interval is taken to be a set.
    const auto& set = static_cast<const TimeSet&>(object);
    for (int i = 0; i < set.GetCount(); ++i)
        f(set.GetAt(i), i);
}

// ---- text ---------------------------------------------------------------------------------

template <class C>
using Writer = Holdwell::CoPtr<Streams::TextWriteStreamT<C>>;

// Zero means that the lookup supplied nothing, which is why the variable starts at zero and is
// tested afterwards.
template <class C>
C SeparatorOf(unsigned long lcid)
{
    C separator = 0;
    Chronel::GetSepDate(separator, static_cast<LCID>(lcid));
    return separator != 0 ? separator : C('.'); // a locale without data
}

// Day first ("05.03.1950") or year first ("1950.03.05"), numbers padded with "0";
// the stream's radix, fill and width are restored afterwards. Nothing for the empty
// date.
template <class C>
void WritePaddedDate(const Writer<C>& stream, const Date& date, unsigned long lcid, bool yearFirst)
{
    if (date.IsEmpty())
        return;
    const C separator = SeparatorOf<C>(lcid);
    // The radix and fill setters hand back the former setting, while the width is read separately
    // because it is set anew for each number below.
    const int radix = stream->SetRadix(10);
    const C fill = stream->SetFillChar(C('0'));
    const int width = stream->GetWidth();
    // Sets the minimum width just before each number, so day 5 with two digits comes out as "05"
    // and the year gets four.
    const auto number = [&](int value, int digits) {
        stream->SetWidth(digits);
        stream->WriteNumber(value);
    };
    if (yearFirst) {
        number(date.GetYear(), 4);
        stream->WriteChar(separator);
        number(date.GetMonth(), 2);
        stream->WriteChar(separator);
        number(date.GetDay(), 2);
    } else {
        number(date.GetDay(), 2);
        stream->WriteChar(separator);
        number(date.GetMonth(), 2);
        stream->WriteChar(separator);
        number(date.GetYear(), 4);
    }
    // The stream belongs to the caller, who may go on writing numbers to it, so the three settings
    // must not leak out. The early return for an empty date comes before any of them is changed.
    stream->SetRadix(radix);
    stream->SetFillChar(fill);
    stream->SetWidth(width);
}

// The intervals with c1 inside and `between` between them; an interval with an empty
// date writes nothing, the separators around it are still written.
template <class C, class Between>
void WriteIntervals(const TimeObjectPtr& object, const Writer<C>& stream, unsigned long lcid, C c1,
                    bool yearFirst, const Between& between)
{
    if (!object)
        return;
    ForEachInterval(*object, [&](const TimeInterval& interval, int index) {
        // The separator depends on the index alone and is written before the empty-date test. With
        // ';' between and an empty date in the second of three intervals, the result has the form
        // "a;;c", so positions in the text still match positions in the set.
        if (index > 0)
            between();
        if (interval.Start().IsEmpty() || interval.End().IsEmpty())
            return;
        WritePaddedDate(stream, interval.Start(), lcid, yearFirst);
        stream->WriteChar(c1);
        WritePaddedDate(stream, interval.End(), lcid, yearFirst);
    });
}

// Default text: day first, '-' within an interval, and a comma plus a line break between
// intervals. The last interval gets neither.
template <class C>
void WriteDefault(const TimeObjectPtr& object, const Writer<C>& stream, unsigned long lcid)
{
    WriteIntervals<C>(object, stream, lcid, C('-'), false, [&] {
        stream->WriteChar(C(','));
        stream->WriteEndOfLine();
    });
}

// Takes no locale, since a year alone has no date separator, and writes the years without setting
// a width or fill. The rules for empty ranges, empty dates and separators are those of
// WriteIntervals.
template <class Between>
void WriteYears(const TimeObjectPtr& object, const Writer<char16_t>& stream, char16_t c1,
                const Between& between)
{
    if (!object)
        return;
    ForEachInterval(*object, [&](const TimeInterval& interval, int index) {
        if (index > 0)
            between();
        if (interval.Start().IsEmpty() || interval.End().IsEmpty())
            return;
        stream->WriteNumber(interval.Start().GetYear());
        // An interval within one year is shortened: 1950 to 1950 gives "1950", while 1950 to 1952
        // gives "1950-1952" when c1 is '-'.
        if (interval.End().GetYear() != interval.Start().GetYear()) {
            stream->WriteChar(c1);
            stream->WriteNumber(interval.End().GetYear());
        }
    });
}

// Year first, with one interval per line and no comma, unlike the default text.
template <class C>
void WriteYMD(const TimeObjectPtr& object, const Writer<C>& stream, unsigned long lcid)
{
    WriteIntervals<C>(object, stream, lcid, C('-'), true, [&] { stream->WriteEndOfLine(); });
}

// Unlike the other text forms this one does not skip an interval with an empty date; the quotes
// around that date simply stay empty, so the gap is visible in the output.
void WriteDbgInterval(const Writer<char16_t>& stream, const TimeInterval& interval, unsigned long lcid)
{
    stream->WriteString(u"TimeInterval{ \"");
    WritePaddedDate(stream, interval.Start(), lcid, false);
    stream->WriteString(u"\" - \"");
    WritePaddedDate(stream, interval.End(), lcid, false);
    stream->WriteString(u"\" }");
}

// Runs `write` on a fresh in-memory stream and returns what it collected. `memory` keeps its own
// reference beside the Writer handed out, so the text can still be fetched after the callback has
// finished.
template <class F>
String WrittenText(const F& write)
{
    const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    write(Writer<char16_t>(memory));
    return memory->GetString();
}

// ---- binary -------------------------------------------------------------------------------

template <class Stream>
void WriteDate(Stream& stream, const Date& date)
{
    // The swap makes the day number most significant byte first, which the ordering of the
    // interval forms depends on. The interval count of a set is written without it and so has the
    // opposite byte order.
    stream.WriteValue(static_cast<int>(ByteSwapped(date.GetJulianDay())));
    // The cast selects a one-byte write; together with the four bytes above, a date always takes
    // five.
    stream.WriteValue(static_cast<unsigned char>(date.GetCalendar()));
}

// Formats the offending byte into the message, for example "calendar 0x07". snprintf cuts the text
// at the buffer size, so a longer `what` would be shortened and not overrun the buffer.
[[noreturn]] void ErrBadByte(const char* what, unsigned value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s 0x%02X", what, value);
    Streams::ErrFailedToReadFromStream("KelmarLtm::TimeRange::ReadFrom", text);
}

// Reads the five bytes that WriteDate produces, in the same order.
template <class Stream>
Date ReadDate(Stream& stream)
{
    int number = 0;
    stream >> number;
    unsigned char calendar = 0;
    stream >> calendar;
    // Checked before the empty test, so a bad calendar byte is refused even when the day number
    // marks an empty date. It also keeps the cast to the enum below within the known calendars 0
    // to 2.
    if (calendar > Date::calGregorian)
        ErrBadByte("calendar", calendar);
    const int julianDay = ByteSwapped(number);
    // FF FF FF FF stands for the empty date; its calendar byte is read to keep the stream in step
    // and then dropped.
    if (julianDay == -1)
        return Date();
    return Date::JulianDay(julianDay, static_cast<Date::CalendarEnum>(calendar));
}

// The bytes left to read where the stream knows them; -1 elsewhere.
int RemainingBytes(Streams::MemBinaryReadStream& stream)
{
    // Measured by seeking to the end and back. The position has to be restored, because the caller
    // goes on reading the intervals from it.
    const int position = stream.Pos32();
    const int end = stream.Seek32(0, Streams::dirEnd);
    stream.Seek32(position, Streams::dirBegin);
    return end - position;
}

// Chosen by overload resolution for the general stream interface. The -1 makes the reader skip
// both the count check and the reservation, and a short stream is then noticed only while reading
// the dates.
int RemainingBytes(Streams::IBinaryReadStream&)
{
    return -1;
}

} // namespace

// ---- reading text -------------------------------------------------------------------------

TimeRange::TimeRange(const String& text, unsigned long lcid)
{
    FromString(text, lcid);
}

TimeRange::TimeRange(const String& text, unsigned long lcid, Faulter::ExceptionInfoPtr& info)
{
    FromString(text, lcid, info);
}

// The parser writes its result into this range. Context and parser are created anew for each call,
// so no language or state carries over from an earlier text.
void TimeRange::FromString(const String& text, unsigned long lcid)
{
    CompilationContext context;
    context.SetLanguage(lcid);
    Parser parser;
    parser.Run(*this, text, context);
}

// Differs from the overload above only in handing `info` on to the parser's Run.
void TimeRange::FromString(const String& text, unsigned long lcid, Faulter::ExceptionInfoPtr& info)
{
    CompilationContext context;
    context.SetLanguage(lcid);
    Parser parser;
    parser.Run(*this, text, context, info);
}

// ---- writing text -------------------------------------------------------------------------

void TimeRange::Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream, unsigned long lcid) const
{
    WriteDefault<char>(m_pObject, stream, lcid);
}

void TimeRange::Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> stream, unsigned long lcid) const
{
    WriteDefault<char16_t>(m_pObject, stream, lcid);
}

void TimeRange::Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> stream, unsigned long lcid,
                      char16_t c1, char16_t c2) const
{
    // Day first like the default text, but the caller picks both characters and no line break is
    // written. With c1 '-' and c2 ';', two intervals come out as
    // "05.03.1950-07.03.1950;01.01.1960-02.01.1960" where the separator is a dot.
    WriteIntervals<char16_t>(m_pObject, stream, lcid, c1, false, [&] { stream->WriteChar(c2); });
}

// The language id is accepted but unnamed, as years need no locale data.
void TimeRange::WriteYear(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> stream, unsigned long) const
{
    WriteYears(m_pObject, stream, u'-', [&] { stream->WriteEndOfLine(); });
}

void TimeRange::WriteYear(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> stream, unsigned long,
                          char16_t c1, char16_t c2) const
{
    WriteYears(m_pObject, stream, c1, [&] { stream->WriteChar(c2); });
}

String TimeRange::ToString(unsigned long lcid) const
{
    return WrittenText([&](const Writer<char16_t>& stream) { Write(stream, lcid); });
}

String TimeRange::ToString(unsigned long lcid, char16_t c1, char16_t c2) const
{
    return WrittenText([&](const Writer<char16_t>& stream) { Write(stream, lcid, c1, c2); });
}

String TimeRange::ToStringYear(unsigned long lcid) const
{
    return WrittenText([&](const Writer<char16_t>& stream) { WriteYear(stream, lcid); });
}

String TimeRange::ToStringYear(unsigned long lcid, char16_t c1, char16_t c2) const
{
    return WrittenText([&](const Writer<char16_t>& stream) { WriteYear(stream, lcid, c1, c2); });
}

String TimeRange::ToStringYMD(unsigned long lcid) const
{
    String text;
    ToStringYMD(text, lcid);
    return text;
}

// Builds its own stream because WrittenText works on char16_t only. `text` is assigned after the
// writing is done, so its former content is replaced and not appended to.
void TimeRange::ToStringYMD(Textura::StringT<char>& text, unsigned long lcid) const
{
    const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    WriteYMD<char>(m_pObject, Writer<char>(memory), lcid);
    text = memory->GetString();
}

void TimeRange::ToStringYMD(String& text, unsigned long lcid) const
{
    text = WrittenText([&](const Writer<char16_t>& stream) { WriteYMD<char16_t>(m_pObject, stream, lcid); });
}

// Shows the stored structure and not just the dates: "NULL" for the empty range, a bare interval,
// or a set with its members listed. A set without members gives "TimeSet{}" on one line, which
// tells it apart from the empty range.
void TimeRange::DbgWrite(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> stream,
                         unsigned long lcid) const
{
    if (!m_pObject) {
        stream->WriteString(u"NULL");
        return;
    }
    if (m_pObject->IsTimeInterval()) {
        WriteDbgInterval(stream, static_cast<const TimeInterval&>(*m_pObject), lcid);
        return;
    }
    const auto& set = static_cast<const TimeSet&>(*m_pObject);
    stream->WriteString(u"TimeSet{");
    if (set.GetCount() > 0) {
        // The indent is raised before the first line break and lowered before the last one, so
        // that the closing brace returns to the outer level.
        stream->Indent();
        for (int i = 0; i < set.GetCount(); ++i) {
            stream->WriteEndOfLine();
            WriteDbgInterval(stream, set.GetAt(i), lcid);
        }
        stream->Unindent();
        stream->WriteEndOfLine();
    }
    stream->WriteString(u"}");
}

String TimeRange::GetDbgString(unsigned long lcid) const
{
    return WrittenText([&](const Writer<char16_t>& stream) { DbgWrite(stream, lcid); });
}

// ---- binary forms -------------------------------------------------------------------------

int TimeRange::GetBinaryStreamSize() const
{
    if (!m_pObject)
        return 1;
    if (m_pObject->IsTimeInterval())
        return 11;
    return 5 + 10 * static_cast<const TimeSet&>(*m_pObject).GetCount();
}

// The layout is mirrored in ReadFromBinaryStream and GetBinaryStreamSize, so a change here has to
// be made in all three.
template <class Stream>
void TimeRange::WriteToBinaryStream(Stream& stream) const
{
    if (!m_pObject) {
        // The cast decides how much is written: one byte, where a plain int would put four into
        // the stream.
        stream.WriteValue(static_cast<unsigned char>(stEmpty));
        return;
    }
    if (m_pObject->IsTimeInterval()) {
        const auto& interval = static_cast<const TimeInterval&>(*m_pObject);
        stream.WriteValue(static_cast<unsigned char>(stTimeInterval));
        WriteDate(stream, interval.Start());
        WriteDate(stream, interval.End());
        return;
    }
    // Guards the unchecked cast below. Assert does not return, so an object of another kind is
    // never written as a set.
    if (!m_pObject->IsTimeSet())
        Private::Assert("m_pObject->IsTimeSet()", Private::kTimeObjectsFile, __LINE__);
    const auto& set = static_cast<const TimeSet&>(*m_pObject);
    stream.WriteValue(static_cast<unsigned char>(stTimeSet));
    stream.WriteValue(static_cast<int>(set.GetCount()));
    for (int i = 0; i < set.GetCount(); ++i) {
        WriteDate(stream, set.GetAt(i).Start());
        WriteDate(stream, set.GetAt(i).End());
    }
}

// The whole value is read before it replaces the range, so that a short or damaged
// value leaves the former one in place.
template <class Stream>
void TimeRange::ReadFromBinaryStream(Stream& stream)
{
    unsigned char kind = 0;
    stream >> kind;
    switch (kind) {
    case stEmpty:
        Empty();
        return;
    case stTimeInterval: {
        // Start and end are read in separate statements because C++ does not fix the order in
        // which the arguments of a constructor call in parentheses are evaluated; reading inside
        // the call could swap the dates.
        const Date start = ReadDate(stream);
        const Date end = ReadDate(stream);
        m_pObject = TimeObjectPtr(new TimeInterval(start, end));
        return;
    }
    case stTimeSet: {
        int count = 0;
        stream >> count;
        const int remaining = RemainingBytes(stream);
        // Refuses a count that the remaining bytes cannot hold before memory is reserved for it.
        // With 25 bytes left, 25 / 10 allows at most 2 intervals, so a count of 3 fails. Dividing
        // the remainder avoids the overflow that multiplying a large count by 10 could cause.
        if (count > 0 && remaining >= 0 && count > remaining / 10)
            Streams::ErrFailedToReadFromStream(kReadOperation, "sint32");
        Private::TimeSetPtr set(new TimeSet);
        // Reserves only where the count was checked against the bytes left; with an unknown length
        // the set grows as intervals are really read.
        if (remaining >= 0 && count > 0)
            set->Reserve(count);
        for (int i = 0; i < count; ++i) {
            const Date start = ReadDate(stream);
            const Date end = ReadDate(stream);
            set->Append(TimeInterval(start, end));
        }
        // Reached only after every date was read; an error in the loop leaves by exception with
        // the new set still separate from the range.
        m_pObject = TimeObjectPtr(set);
        return;
    }
    default:
        ErrBadByte("time range kind", kind);
    }
}

// Writes only the outer bounds. A set of 1950 to 1951 and 1960 to 1961 is stored as 1950 to 1961,
// so the gap cannot be recovered from this form. The result is 1 byte for the empty range and 11
// otherwise, and the leading 0 sorts empty ranges before all others.
template <class Stream>
void TimeRange::WriteIntervalToBinaryStream(Stream& stream) const
{
    stream.WriteValue(static_cast<unsigned char>(m_pObject ? 1 : 0));
    if (!m_pObject)
        return;
    WriteDate(stream, GetStartDate());
    WriteDate(stream, GetEndDate());
}

// The end date comes first, so comparing the bytes orders ranges by their end and then by their
// start.
template <class Stream>
void TimeRange::WriteReverseIntervalToBinaryStream(Stream& stream) const
{
    stream.WriteValue(static_cast<unsigned char>(m_pObject ? 1 : 0));
    if (!m_pObject)
        return;
    WriteDate(stream, GetEndDate());
    WriteDate(stream, GetStartDate());
}

// The template bodies are in this source file, so other source files can link only against the
// instantiations named here. Using another stream type elsewhere needs a line of its own.
template void TimeRange::WriteToBinaryStream(Streams::IBinaryWriteStream&) const;
template void TimeRange::WriteToBinaryStream(Streams::DynamicMemBinaryWriteStream&) const;
template void TimeRange::ReadFromBinaryStream(Streams::IBinaryReadStream&);
template void TimeRange::ReadFromBinaryStream(Streams::MemBinaryReadStream&);
template void TimeRange::WriteIntervalToBinaryStream(Streams::IBinaryWriteStream&) const;
template void TimeRange::WriteIntervalToBinaryStream(Streams::DynamicMemBinaryWriteStream&) const;
template void TimeRange::WriteReverseIntervalToBinaryStream(Streams::IBinaryWriteStream&) const;
template void TimeRange::WriteReverseIntervalToBinaryStream(Streams::DynamicMemBinaryWriteStream&) const;

void TimeRange::WriteTo(Holdwell::CoPtr<Streams::BinaryWriteStreamT<Streams::null_t>> stream) const
{
    WriteToBinaryStream(*stream);
}

void TimeRange::WriteTo(Streams::DynamicMemBinaryWriteStream& stream) const
{
    WriteToBinaryStream(stream);
}

void TimeRange::ReadFrom(Holdwell::CoPtr<Streams::BinaryReadStreamT<Streams::null_t>> stream)
{
    ReadFromBinaryStream(*stream);
}

void TimeRange::ReadFrom(Streams::MemBinaryReadStream& stream)
{
    ReadFromBinaryStream(stream);
}

void TimeRange::WriteInterval(Holdwell::CoPtr<Streams::BinaryWriteStreamT<Streams::null_t>> stream) const
{
    WriteIntervalToBinaryStream(*stream);
}

void TimeRange::WriteInterval(Streams::DynamicMemBinaryWriteStream& stream) const
{
    WriteIntervalToBinaryStream(stream);
}

void TimeRange::WriteReverseInterval(
    Holdwell::CoPtr<Streams::BinaryWriteStreamT<Streams::null_t>> stream) const
{
    WriteReverseIntervalToBinaryStream(*stream);
}

void TimeRange::WriteReverseInterval(Streams::DynamicMemBinaryWriteStream& stream) const
{
    WriteReverseIntervalToBinaryStream(stream);
}

// Covers both interval forms: `endFirst` false gives the bytes of WriteInterval, true those of
// WriteReverseInterval. Keys compare properly with those forms only while the three agree.
void TimeRange::WriteKey(vosk::BinaryKeyWriteStream* stream, bool endFirst) const
{
    stream->PutByte(m_pObject ? 1 : 0);
    if (!m_pObject)
        return;
    const Date start = GetStartDate();
    const Date end = GetEndDate();
    // The references merely choose the order; they point at the two local copies, which live to
    // the end of the function.
    const Date& first = endFirst ? end : start;
    const Date& second = endFirst ? start : end;
    // The day number is passed unswapped with `true`, and the key stream does the byte ordering;
    // adding ByteSwapped as in WriteDate would reverse the bytes and break the sort order of the
    // keys.
    stream->Put(static_cast<std::int32_t>(first.GetJulianDay()), true);
    stream->PutByte(static_cast<unsigned char>(first.GetCalendar()));
    stream->Put(static_cast<std::int32_t>(second.GetJulianDay()), true);
    stream->PutByte(static_cast<unsigned char>(second.GetCalendar()));
}

} // namespace KelmarLtm
