// The text forms on text streams: the same readers and writers as on strings, with
// the stream left where each reader says.
#include "Chronel_TestSupport.h"

#include <Chronel_Date.h>
#include <Chronel_DateTime.h>
#include <Chronel_TimeSpan.h>

#include <Streams_BinaryStreams.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Chronel;
using ChronelTest::Widened;

namespace {

// The tests hold streams through this interface pointer, while Create gives the concrete stream
// object. Readers and writers are called with both kinds.
template <class C>
using ReadPtr = Holdwell::CoPtr<Streams::TextReadStreamT<C>>;
template <class C>
using WritePtr = Holdwell::CoPtr<Streams::TextWriteStreamT<C>>;

// A read stream over the text (which must outlive it).
template <class C>
ReadPtr<C> Over(const std::basic_string<C>& text)
{
    ReadPtr<C> stream;
    stream = Streams::MemTextReadStreamT<C>::Create(text.data(), text.data() + text.size());
    return stream;
}

// Gives the same test text in either character type. The wide branch relies on Widened going
// through unsigned char, so the byte E4 becomes U+00E4 and not a sign-extended value.
template <class C>
std::basic_string<C> Text(const char* ascii)
{
    if constexpr (sizeof(C) == 1)
        return ascii;
    else
        return Widened(ascii);
}

template <class C>
class TextStreams : public ::testing::Test
{};
using CharTypes = ::testing::Types<char, char16_t>;
// Runs each typed test below once for char and once for char16_t, so positions are counted in
// characters, not bytes.
TYPED_TEST_SUITE(TextStreams, CharTypes);

DateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
{
    DateTime t;
    t.Combine(year, month, day, hour, minute, second, ms);
    return t;
}

// Weeks are fixed at 0; the other parts may exceed their usual range, as in 61 seconds for 1 min 1
// sec.
TimeSpan Span(int d, int h, int m, int s, double ms)
{
    TimeSpan span;
    span.Combine(0, d, h, m, s, ms);
    return span;
}

} // namespace

// A field the reader did not find comes back as -1. A lone number lands in the first field, so "5
// 3" gives 5 and stops at position 1. Refused dates put the stream back to 0, but "  abc" leaves
// it at 2, behind the blanks. Eleven digits do not fit an int and count as no input.
TYPED_TEST(TextStreams, DateReadersLeaveTheStreamAfterWhatTheyTook)
{
    using C = TypeParam;
    struct Case
    {
        const char* text;
        int result;
        std::vector<int> fields;
        long long position;
    } cases[] = {
        {"5. M\xE4rz 2004 rest", Date::srOK, {2004, 3, 5}, 12},
        {"2004-03-05", Date::srOK, {2004, -1, -1}, 4},
        {"5 3", Date::srOK, {5, -1, -1}, 1},
        {"5 M\xE4rz April", Date::srOK, {5, 3, -1}, 6},
        {"05.03.", Date::srIncompleteFormat, {-1, -1, -1}, 0},
        {"05.03", Date::srInvalidFormat, {-1, -1, -1}, 0},
        {"  abc", Date::srNoInput, {-1, -1, -1}, 2},
        {"99999999999", Date::srNoInput, {-1, -1, -1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::basic_string<C> text = Text<C>(c.text);
        const ReadPtr<C> stream = Over(text);
        // Left unset on purpose of the check: the reader has to fill all three, also when it
        // fails, or the comparison below would read indeterminate values.
        int y, m, d;
        EXPECT_EQ(c.result, Date::ReadT_(stream, y, m, d, 1031));
        EXPECT_EQ(c.fields, (std::vector<int>{y, m, d}));
        EXPECT_EQ(c.position, stream->PosChar64());
    }
    // The strict year-month-day reader takes the ten characters of the date and leaves the blank
    // and the time unread.
    const std::basic_string<C> strict = Text<C>("2004/03/05 14:00");
    ReadPtr<C> stream = Over(strict);
    Date date;
    EXPECT_EQ(Date::srOK, date.ReadYMD_T(stream, Date::calGregorian));
    EXPECT_EQ(Date(2004, 3, 5, Date::calGregorian), date);
    EXPECT_EQ(10, stream->PosChar64());
    // Mixed separators are refused. Unlike the DateTime reader further down, which keeps the old
    // value, this one empties the date; the stream returns to its start.
    const std::basic_string<C> bad = Text<C>("2004/03-05");
    stream = Over(bad);
    EXPECT_EQ(Date::srInvalidFormat, date.ReadFromYMD(*stream, Date::calGregorian));
    EXPECT_TRUE(date.IsEmpty());
    EXPECT_EQ(0, stream->PosChar64());
    // A year alone is not enough here: the missing month travels on as -1 and raises an error
    // instead of giving a result code.
    const std::basic_string<C> missing = Text<C>("1848");
    auto object = Streams::MemTextReadStreamT<C>::Create(missing.data(), missing.data() + missing.size());
    EXPECT_EQ("There is no month with number -1", ChronelTest::RaisedText([&] {
                  date.ReadFrom(*object, Date::calAuto, 1031);
              })); // the object itself
}

TYPED_TEST(TextStreams, DateTimeReadersAndParts)
{
    using C = TypeParam;
    const std::basic_string<C> text = Text<C>("05.03.2004 14");
    ReadPtr<C> stream = Over(text);
    // Starts from a different moment, so the comparison with 5 March 2004 shows that the reader
    // really stored something.
    DateTime value = At(2001, 1, 1);
    DateTime::StreamReadResult result = DateTime::srNoInput;
    auto object = Streams::MemTextReadStreamT<C>::Create(text.data(), text.data() + text.size());
    value.ReadFrom(*object, result, 1031); // the stream object itself
    EXPECT_EQ(DateTime::srOK, result);
    EXPECT_EQ(At(2004, 3, 5), value);
    EXPECT_EQ(10, object->PosChar64());
    value.ReadFrom(*stream, result, 1031); // its interface
    EXPECT_EQ(10, stream->PosChar64());    // " 14" is no time and stays unread

    // The time may come before the date, and the part after the third colon is milliseconds: 045
    // gives 45.
    const std::basic_string<C> full = Text<C>("14:07:09:045 5. M\xE4rz 2004");
    stream = Over(full);
    value.ReadT(stream, result, 1031);
    EXPECT_EQ(DateTime::srOK, result);
    EXPECT_EQ(At(2004, 3, 5, 14, 7, 9, 45), value);
    EXPECT_TRUE(stream->AtEnd());

    // The text has the right shape, but February has no day 31. The value must keep the moment
    // read just before.
    const std::basic_string<C> invalid = Text<C>("31.02.2004");
    stream = Over(invalid);
    value.ReadT(stream, result, 1031);
    EXPECT_EQ(DateTime::srInvalidFormat, result);
    EXPECT_EQ(At(2004, 3, 5, 14, 7, 9, 45), value); // unchanged

    // Month 25 does not exist, so the German day-month order gives way and the date reads as 25
    // December; the year 04 becomes 2004. The time part is then read from position 8, where the
    // date part stopped. Minute 60 makes it fail, and the stream goes back to 8, in front of the
    // blank.
    const std::basic_string<C> parts = Text<C>("12.25.04 14:60");
    stream = Over(parts);
    int y, mo, d, h, mi, s, ms;
    EXPECT_EQ(DateTime::srOK, DateTime::ReadDatePart(stream, y, mo, d, 1031));
    EXPECT_EQ((std::vector<int>{2004, 12, 25}), (std::vector<int>{y, mo, d}));
    EXPECT_EQ(8, stream->PosChar64());
    EXPECT_EQ(DateTime::srInvalidFormat, DateTime::ReadTimePart(stream, h, mi, s, ms, 1031));
    EXPECT_EQ(8, stream->PosChar64()); // back where the time began
}

TYPED_TEST(TextStreams, SpanReadersLeaveTheStreamAfterWhatTheyTook)
{
    using C = TypeParam;
    // One text serves three readers. "1 Day" ends at position 5 and the clock at 18, so the
    // position tells how far each of them went; the semicolon is never taken.
    const std::basic_string<C> text = Text<C>("1 Day 02:03:04:005;");
    ReadPtr<C> stream = Over(text);
    TimeSpan span;
    bool ok = false;
    span.ReadLongFormat(stream, ok, 1031);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Span(1, 0, 0, 0, 0), span);
    EXPECT_EQ(5, stream->PosChar64()); // the long reader stops before the clock

    stream = Over(text);
    span.ReadShortFormat(stream, ok, 1031);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Span(1, 2, 3, 4, 5), span);
    EXPECT_EQ(18, stream->PosChar64());

    stream = Over(text);
    // Clears the span, since the short reader has just left the very value that is expected next.
    span.Empty();
    span.ReadFrom(*stream, ok, 1031);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Span(1, 2, 3, 4, 5), span);
    EXPECT_EQ(18, stream->PosChar64());

    // Two minus signs cancel out, giving plus one second. The stream stops at 11, right after the
    // second closing bracket.
    const std::basic_string<C> nested = Text<C>("-(-(1 sec)) more");
    stream = Over(nested);
    span.Read(stream, ok, 1031);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Span(0, 0, 0, 1, 0), span);
    EXPECT_EQ(11, stream->PosChar64());

    // The closing bracket is missing, so the whole text is refused. The stream returns to 0, in
    // front of the leading blanks as well, and the span keeps its value.
    const std::basic_string<C> bad = Text<C>("  -(1 sec");
    stream = Over(bad);
    span.Read(stream, ok, 1031);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Span(0, 0, 0, 1, 0), span); // unchanged
    EXPECT_EQ(0, stream->PosChar64());
}

TYPED_TEST(TextStreams, WritersWriteTheTextFormsAndLeaveTheStreamSettings)
{
    using C = TypeParam;
    auto created = Streams::DynamicMemTextWriteStreamT<C>::Create(64);
    WritePtr<C> stream;
    stream = created;
    // Settings that would show in the output if the writers used them for their numbers: in radix
    // 16 the year 2004 would come out as 7d4, and short numbers would be padded with asterisks.
    // They are set before the first write and checked after the last.
    stream->SetRadix(16);
    stream->SetWidth(9);
    stream->SetFillChar(C('*'));
    Date(2004, 3, 5, Date::calAuto).WriteTo(*created, 1031); // the stream object itself
    stream->WriteChar(C('|'));
    At(2004, 3, 5, 14, 7, 9, 45).WriteTo(*stream, 1031);
    stream->WriteChar(C('|'));
    // At midnight only the date is written, so no 00:00:00:000 follows 3/5/2004.
    At(2004, 3, 5).WriteTo_(stream, 1033);
    stream->WriteChar(C('|'));
    Span(0, 0, 0, 61, 500).WriteTo(*created, 1031);
    stream->WriteChar(C('|'));
    // The last argument leaves out the milliseconds: 61.5 seconds gives "1 min 1 sec", where the
    // call before wrote "500 msec" as well.
    Span(0, 0, 0, 61, 500).WriteLongFormat(stream, 1031, true);
    stream->WriteChar(C('|'));
    (-Span(1, 2, 3, 4, 5)).WriteShortFormatTo(*stream, 1031);
    stream->WriteChar(C('|'));
    Span(0, 0, 0, 3, 500).WriteShortFormat(stream, 1033);
    Date().WriteTo(*stream, 1031); // nothing
    EXPECT_EQ(Text<C>("05.03.2004|05.03.2004 14:07:09:045|3/5/2004|1 min 1 sec 500 msec|1 min 1 sec|"
                      "-(1 Day 02:03:04:005)|00:00:03:500"),
              std::basic_string<C>(created->GetString().c_str(), created->GetString().Length()));
    EXPECT_EQ(16, stream->GetRadix());
    EXPECT_EQ(9, stream->GetWidth());
    EXPECT_EQ(C('*'), stream->GetFillChar());
}

// A tick is 100 nanoseconds, counted from 1 January 1601. That first moment is therefore tick 0,
// which is also the empty value, so it is written as a moment and reads back as empty.
TEST(BinaryStreams, ADateTimeIsItsTickCountIn8LittleEndianBytes)
{
    auto stream = Streams::DynamicMemBinaryReadWriteStream::Create();
    const DateTime moment = At(2004, 3, 5, 14, 7, 9, 45);
    *stream << moment << At(1601, 1, 1);
    EXPECT_EQ(2 * moment.BinaryStreamSize(), stream->Pos32());
    stream->Seek32(0, Streams::dirBegin);
    unsigned char bytes[8];
    stream->Read(bytes, 8);
    unsigned long long ticks = 0;
    // Builds the number from the highest byte down, so bytes[0] ends up lowest. This checks the
    // byte order whatever the order of the machine running the test.
    for (int i = 7; i >= 0; --i)
        ticks = ticks << 8 | bytes[i];
    EXPECT_EQ(127229692290450000ULL, ticks);
    stream->Seek32(0, Streams::dirBegin);
    DateTime back;
    DateTime empty = At(2001, 1, 1);
    *stream >> back >> empty;
    EXPECT_EQ(moment, back);
    EXPECT_TRUE(empty.IsEmpty());
    // Both values have been read by now, so a third read must raise an error and leave its target
    // as it was.
    DateTime untouched = At(2001, 1, 1);
    EXPECT_FALSE(ChronelTest::RaisedText([&] { *stream >> untouched; }).empty()); // nothing left to read
    EXPECT_EQ(At(2001, 1, 1), untouched);
}
