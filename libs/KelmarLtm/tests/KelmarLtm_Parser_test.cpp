/*
 * Checks how dating texts such as "um 1950" become time ranges, and how ranges are then stored,
 * sorted and printed. The parser tests run texts through KelmarLtm::Parser and TimeRange and
 * compare the resulting range, error message or expression tree. The form tests write fixed ranges
 * to binary streams, sort keys and text, and read the binary form back. Where a failed call
 * matters, the target starts as one known sentinel range, so that "left alone", "emptied" and
 * "set" can be told apart. Results are compared as rendered strings, so a failing check prints the
 * dates or bytes themselves.
 */
#include "KelmarLtm_TestSupport.h"

#include <KelmarLtm_Parser.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>
#include <vosk_BinaryKeys.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace KelmarLtmTest;
using KelmarLtm::TimeRange;

// Sentinel for a target's value before a call. A case whose true result is exactly the year 2000
// would be reported as "unchanged" by Outcome, so cases that go through Outcome must avoid that
// range.
const TimeRange kFormer = R(D(2000, 1, 1), D(2000, 12, 31));

// A null info means that no error occurred and gives "", the same value the tables use for "no
// message".
std::string Message(const Faulter::ExceptionInfoPtr& info)
{
    return info ? std::string(info->GetMessage()) : std::string();
}

// Besides "unchanged" this passes on the forms of Show: "empty" for a range without a value, "{}"
// for a set without members, "first..last" for an interval and "{a, b}" for a set.
std::string Outcome(const TimeRange& range)
{
    return range.Compare(kFormer) == 0 && !range.IsEmpty() ? "unchanged" : Show(range);
}

// One row holds for every entry point that the test calls, so a text on which two of them differ
// cannot be expressed here. The expected texts are compared with std::string values, hence by
// content and not by pointer.
struct DatingCase
{
    unsigned long language;
    const char16_t* text;
    // False with an empty message is a valid outcome: the text names no date, as with "" or "o.
    // D.", and that is not an error.
    bool result;
    const char* range;   // "unchanged", "empty" or the range
    const char* message; // "" for none
};

// Each text through both range forms of Run and through FromString: the form with
// exception information returns the error, the others raise it; the range ends the
// same way in all three.
TEST(DatingParser, TextsToRangesOrMessages)
{
    // The rows show two kinds of failure. Errors in the structure, such as an unclosed bracket or
    // a missing operand, leave the range empty, while errors in the meaning of the words, such as
    // "Unrecognized input" or "Date is expected", leave it unchanged. A modifier binds tighter
    // than the hyphen: "um 1950-1960" widens only the start, to 1945..1960, while "um (1950-1960)"
    // widens both ends, to 1945..1965. The language matters for month names: "Mai 1950" is a date
    // under 1031 but not under 9.
    const DatingCase cases[] = {
        {9, u"", false, "unchanged", ""},
        {9, u"   ", false, "unchanged", ""},
        {9, u"{undatiert}", false, "empty", ""},
        {9, u"{Akte {Nr. 5} 1950", false, "empty", "Closing curly brace expected"},
        {9, u"1950 {Quelle} - 1960", true, "1950-01-01..1960-12-31", ""},
        {9, u"1950 }", false, "empty", "Unexpected closing curly brace"},
        {9, u"1950}", false, "unchanged", "Unrecognized input: '}'"},
        {9, u"1950)", false, "empty", "Unexpected closing parenthesis"},
        {9, u"1950]", false, "empty", "Unexpected closing bracket"},
        {9, u"(1950", false, "empty", "Closing parenthesis expected"},
        {9, u"[1950", false, "empty", "Closing bracket expected"},
        {9, u"(", false, "empty", "Expression expected"},
        {9, u"1950 (", false, "empty", "Expression expected"},
        {9, u"()", false, "empty", ""},
        {9, u"1950 ()", true, "1950-01-01..1950-12-31", ""},
        {9, u"(1950)", true, "1950-01-01..1950-12-31", ""},
        {9, u"[1950-1960]", true, "1950-01-01..1960-12-31", ""},
        {9, u"um 1950", true, "1945-01-01..1955-12-31", ""},
        {9, u"ca. 1950", true, "1945-01-01..1955-12-31", ""},
        {9, u"ca 1950", true, "1945-01-01..1955-12-31", ""},
        {9, u"UM 1950", true, "1945-01-01..1955-12-31", ""},
        {9, u"um, 1950", true, "1945-01-01..1955-12-31", ""},
        {9, u"vor 1950", true, "1939-01-01..1949-12-31", ""},
        {9, u"NACH 1950", true, "1951-01-01..1961-12-31", ""},
        {9, u"Mitte 19. Jh.", true, "1840-01-01..1860-12-31", ""},
        {9, u"um 1950-1960", true, "1945-01-01..1960-12-31", ""},
        {9, u"um (1950-1960)", true, "1945-01-01..1965-12-31", ""},
        {9, u"1950 um", false, "unchanged", "Unrecognized input: 'um'"},
        {9, u"1950 H\u00E4lfte", false, "unchanged", "Unrecognized input: 'H\xE4lfte'"},
        {9, u"um(1950)", false, "empty", "Unexpected closing parenthesis"},
        {9, u"um - 1950", false, "empty", "'Modification' expression is not complete."},
        {9, u"-1950", true, "1950-01-01..1950-12-31", ""},
        {9, u"1950/1960", true, "1950-01-01..1960-12-31", ""},
        {9, u"12.5.1950", true, "1950-05-12..1950-05-12", ""},
        {9, u"1950, 1960", true, "{1950-01-01..1950-12-31, 1960-01-01..1960-12-31}", ""},
        {9, u"1. - 5. [Mai 1950]", false, "unchanged", "Incomplete date format"},
        {1031, u"1. - 5. [Mai 1950]", true, "1950-05-01..1950-05-05", ""},
        {9, u"2. h\u00C4LFTE 1950", true, "1950-07-01..1950-12-31", ""},
        {9, u"Anfang des 19. Jh.", true, "1800-01-01..1825-12-31", ""},
        {9, u"o. D.", false, "empty", ""},
        {9, u"um o. J.", false, "empty", ""},
        {1031, u"Mai 1950", true, "1950-05-01..1950-05-31", ""},
        {9, u"Mai 1950", false, "unchanged", "Date is expected"},
        {9, u"(1950, 1960) - 1970", false, "unchanged",
         "Could not compile expression 'KelmarLtm::Parentheses'"},
    };
    for (const DatingCase& c : cases) {
        // Converted to narrow text only so that a failing check can name its row.
        const std::string label = Narrow(Textura::StringT<char>(Textura::StringT<char16_t>(c.text)));
        KelmarLtm::CompilationContext context;
        context.SetLanguage(c.language);
        KelmarLtm::Parser parser;

        TimeRange returned = kFormer;
        // Declared inside the loop so that no row starts with the error of the row before it.
        Faulter::ExceptionInfoPtr info;
        EXPECT_EQ(c.result, parser.Run(returned, c.text, context, info)) << label;
        EXPECT_EQ(c.message, Message(info)) << label;
        EXPECT_EQ(c.range, Outcome(returned)) << label;

        TimeRange raised = kFormer;
        std::string message;
        try {
            // For a row with a message, Run raises before the comparison is made, so c.result is
            // checked here only for rows without an error. The message check after the catch
            // covers the others.
            EXPECT_EQ(c.result, parser.Run(raised, c.text, context)) << label;
        } catch (const Faulter::InformativeException& e) {
            message = e.what();
        }
        EXPECT_EQ(c.message, message) << label;
        EXPECT_EQ(c.range, Outcome(raised)) << label;

        TimeRange fromString = kFormer;
        // Without the clear, a message caught from Run would pass for one raised by FromString.
        message.clear();
        try {
            // FromString returns no result to compare; success shows only in the missing message
            // and the range. It takes the language directly, where Run takes it from the context.
            fromString.FromString(c.text, c.language);
        } catch (const Faulter::InformativeException& e) {
            message = e.what();
        }
        EXPECT_EQ(c.message, message) << label;
        EXPECT_EQ(c.range, Outcome(fromString)) << label;

        TimeRange withInfo = kFormer;
        withInfo.FromString(c.text, c.language, info);
        EXPECT_EQ(c.message, Message(info)) << label;
        EXPECT_EQ(c.range, Outcome(withInfo)) << label;
    }
}

TEST(DatingParser, ErrorsReachTheHandlerWithTheirPositions)
{
    // Collects what the handler receives. It is declared before the parser that holds its address,
    // so it is destroyed after it.
    struct Seen
    {
        std::vector<std::pair<int, std::u16string>> errors;
    } seen;
    KelmarLtm::Parser parser;
    // The lambda captures nothing and reaches the collector only through the object pointer, which
    // has to be cast back to the type that was registered with it.
    parser.SetOnError({&seen, [](void* object, KelmarLtm::Parser&, int position,
                                 const Textura::StringT<char16_t>& message) {
                           static_cast<Seen*>(object)->errors.emplace_back(position, Wide(message));
                       }});
    KelmarLtm::ExpressionPtr tree;
    // With a handler the parse goes on: the empty parentheses are dropped.
    EXPECT_TRUE(parser.Run(tree, u"1950 (", false));
    // One missing operand gives two reports, as the text ends inside the parentheses: first the
    // expression is missing, then the closing sign. Both stand at 6, the length of "1950 (".
    ASSERT_EQ(2u, seen.errors.size());
    EXPECT_EQ(6, seen.errors[0].first); // after "("
    EXPECT_EQ(u"Expression expected", seen.errors[0].second);
    EXPECT_EQ(6, seen.errors[1].first);
    EXPECT_EQ(u"Closing parenthesis expected", seen.errors[1].second);

    seen.errors.clear();
    // An unclosed comment makes the run fail even with a handler set, unlike the empty parentheses
    // above. Its position is the end of the text, 5 for "{1950", and not that of the opening
    // brace.
    EXPECT_FALSE(parser.Run(tree, u"{1950", false));
    ASSERT_EQ(1u, seen.errors.size());
    EXPECT_EQ(5, seen.errors[0].first);
    EXPECT_EQ(u"Closing curly brace expected", seen.errors[0].second);

    seen.errors.clear();
    EXPECT_FALSE(parser.Run(tree, u"1950 - 1960)", false));
    ASSERT_EQ(1u, seen.errors.size());
    // Positions count from zero: "1950 - 1960" fills 0 to 10, so 11 is the stray parenthesis
    // itself.
    EXPECT_EQ(11, seen.errors[0].first);
}

TEST(DatingParser, TreeFormsAndReuse)
{
    KelmarLtm::Parser parser;
    KelmarLtm::ExpressionPtr tree;
    Faulter::ExceptionInfoPtr info;
    // With false as the third argument the tree keeps the form of the text: the parentheses are a
    // node of their own and the modifier stands above them.
    EXPECT_TRUE(parser.Run(tree, u"um (1950-1960)", false, info));
    EXPECT_FALSE(info);
    EXPECT_EQ(u"Modification(um, Parenth(Interval(\r\n  '1950'\r\n  -\r\n  '1960'\r\n)))",
              Wide(tree->GetDbgString()));
    // With true the tree is rewritten: the parentheses vanish and the modifier moves onto each end
    // of the interval. This explains the range of "um (1950-1960)": "um 1950" starts in 1945 and
    // "um 1960" ends in 1965, five years either side.
    EXPECT_TRUE(parser.Run(tree, u"um (1950-1960)", true, info));
    EXPECT_EQ(u"Interval(\r\n  Modification(um, '1950')\r\n  -\r\n  Modification(um, '1960')\r\n)",
              Wide(tree->GetDbgString()));
    // Errors are dropped by the form without information, even the unclosed comment.
    EXPECT_FALSE(parser.Run(tree, u"(1950", true));
    // The tree still held the result of the successful run before, so this shows that a failed run
    // resets it.
    EXPECT_TRUE(tree.IsNull());
    EXPECT_FALSE(parser.Run(tree, u"{1950", true));
    EXPECT_FALSE(parser.Run(tree, u"((1950", true, info));
    EXPECT_EQ("Closing parenthesis expected", Message(info));
    // Nothing of a failed run reaches the next one.
    TimeRange range;
    KelmarLtm::CompilationContext context;
    EXPECT_TRUE(parser.Run(range, u"(1950)", context));
    EXPECT_EQ("1950-01-01..1950-12-31", Show(range));
    // The context was used as constructed, so 9 is its default language.
    EXPECT_EQ(9ul, context.GetLanguage());
}

// Brackets nest at most 100 deep and a text holds at most 1,000 items; past that the
// text is too complex, reported like any parse error and never a deep recursion.
TEST(DatingParser, BoundedWorkOnAnyText)
{
    // Returns message and range in one string, so that one comparison covers both. The length is
    // passed explicitly along with the pointer.
    const auto run = [](const std::u16string& text) {
        TimeRange range = kFormer;
        Faulter::ExceptionInfoPtr info;
        KelmarLtm::Parser parser;
        parser.Run(range, Textura::StringT<char16_t>(text.c_str(), static_cast<int>(text.size())),
                   KelmarLtm::CompilationContext(), info);
        return Message(info) + "|" + Outcome(range);
    };
    // 99 levels pass and 101 fail, which brackets the limit from both sides without testing 100
    // itself.
    EXPECT_EQ("|1950-01-01..1950-12-31", run(std::u16string(99, u'(') + u"1950" + std::u16string(99, u')')));
    EXPECT_EQ("Expression is too complex|empty",
              run(std::u16string(101, u'[') + u"1950" + std::u16string(101, u']')));
    // Far deeper than the limit: the parser has to give up while descending, as one recursion per
    // bracket could exhaust the stack.
    EXPECT_EQ("Expression is too complex|empty", run(std::u16string(100000, u'(')));

    std::u16string list = u"1950";
    // Builds 500 dates with 499 commas between them, 999 items in all. The further ", 1951" below
    // makes 1,001 and crosses the limit of 1,000.
    for (int i = 1; i < 500; ++i)
        list += u", 1950";
    // Compares only the first character: a leading "|" means that the message is empty. The
    // 500-fold range after it is of no interest.
    EXPECT_EQ("|", run(list).substr(0, 1));
    EXPECT_EQ("Expression is too complex|empty", run(list + u", 1951"));
    std::u16string words;
    for (int i = 0; i < 5000; ++i)
        words += u"x ";
    // The words are unknown as well, but the limit on items is reported before their meaning is
    // looked at.
    EXPECT_EQ("Expression is too complex|empty", run(words));

    // Products over nested lists multiply their members: 30 x 30 x 30 nodes are more
    // than precompiling may make.
    std::u16string members = u"1";
    // Gives 30 one-digit members, the last digit of each i: 1 to 9, then 0, then 1 again. Three
    // such lists stay far below 1,000 items, so the error below comes from the product of 27,000
    // nodes and not from the length of the text.
    for (int i = 2; i <= 30; ++i)
        members += u", " + std::u16string(1, char16_t(u'0' + i % 10));
    const std::u16string list30 = u"[" + members + u"]";
    EXPECT_EQ("Expression is too complex|empty", run(u"[[" + list30 + u" " + list30 + u"] " + list30 + u"]"));
    // Two lists make only 30 x 30 = 900 nodes, which is accepted, so the run gets as far as the
    // ordinary error about two dates standing side by side.
    EXPECT_EQ("Operator expected between date values|unchanged", run(list30 + u" " + list30));

    // Numbers too large for their arithmetic give the invalid errors.
    EXPECT_EQ("Invalid date format|unchanged", run(u"99999999. Jh."));
    // 2147483647 is the largest 32-bit signed integer, so adding the five years of "um" would
    // overflow.
    EXPECT_EQ("Invalid date format|unchanged", run(u"um 2147483647"));
    // Here the number alone is already beyond 32 bits. The message carries the single byte E4 for
    // the umlaut, since it is narrow text.
    EXPECT_EQ("'H\xE4lfte' operator must be preceded by positive integer number|unchanged",
              run(u"99999999999. H\u00E4lfte 1950"));
    {
        // The same error is reported in German while this object lives; the block ends its life
        // right after the check.
        ResourceLanguage german(u"DEU");
        EXPECT_EQ("Ausdruck ist zu komplex|empty", run(std::u16string(101, u'(')));
    }
}

// Python's calendar module gives the first day of the starting month and, through
// monthrange, the last day of the ending one.
TEST(DatingParser, PartsOfYearsAgreeWithAnOutsideCalendar)
{
    // Part k of n covers the months (k - 1) * 12 / n + 1 to k * 12 / n: "2. Drittel" has n = 3 and
    // gives months 5 to 8, so May 1 to August 31. "Anfang" and "Ende" of a year equal its first
    // and last quarter. No part begins or ends in February, so the leap years 2000 and 2024 give
    // the same days as 1900 and 1950.
    const struct
    {
        const char16_t* text;
        const char* expected;
    } cases[] = {
        {u"1. H\u00E4lfte 1900", "1900-01-01..1900-06-30"},
        {u"2. H\u00E4lfte 1900", "1900-07-01..1900-12-31"},
        {u"1. Drittel 1900", "1900-01-01..1900-04-30"},
        {u"2. Drittel 1900", "1900-05-01..1900-08-31"},
        {u"3. Drittel 1900", "1900-09-01..1900-12-31"},
        {u"1. Viertel 1900", "1900-01-01..1900-03-31"},
        {u"2. Viertel 1900", "1900-04-01..1900-06-30"},
        {u"3. Viertel 1900", "1900-07-01..1900-09-30"},
        {u"4. Viertel 1900", "1900-10-01..1900-12-31"},
        {u"Anfang 1900", "1900-01-01..1900-03-31"},
        {u"Ende 1900", "1900-10-01..1900-12-31"},
        {u"1. H\u00E4lfte 1950", "1950-01-01..1950-06-30"},
        {u"2. H\u00E4lfte 1950", "1950-07-01..1950-12-31"},
        {u"1. Drittel 1950", "1950-01-01..1950-04-30"},
        {u"2. Drittel 1950", "1950-05-01..1950-08-31"},
        {u"3. Drittel 1950", "1950-09-01..1950-12-31"},
        {u"1. Viertel 1950", "1950-01-01..1950-03-31"},
        {u"2. Viertel 1950", "1950-04-01..1950-06-30"},
        {u"3. Viertel 1950", "1950-07-01..1950-09-30"},
        {u"4. Viertel 1950", "1950-10-01..1950-12-31"},
        {u"Anfang 1950", "1950-01-01..1950-03-31"},
        {u"Ende 1950", "1950-10-01..1950-12-31"},
        {u"1. H\u00E4lfte 2000", "2000-01-01..2000-06-30"},
        {u"2. H\u00E4lfte 2000", "2000-07-01..2000-12-31"},
        {u"1. Drittel 2000", "2000-01-01..2000-04-30"},
        {u"2. Drittel 2000", "2000-05-01..2000-08-31"},
        {u"3. Drittel 2000", "2000-09-01..2000-12-31"},
        {u"1. Viertel 2000", "2000-01-01..2000-03-31"},
        {u"2. Viertel 2000", "2000-04-01..2000-06-30"},
        {u"3. Viertel 2000", "2000-07-01..2000-09-30"},
        {u"4. Viertel 2000", "2000-10-01..2000-12-31"},
        {u"Anfang 2000", "2000-01-01..2000-03-31"},
        {u"Ende 2000", "2000-10-01..2000-12-31"},
        {u"1. H\u00E4lfte 2024", "2024-01-01..2024-06-30"},
        {u"2. H\u00E4lfte 2024", "2024-07-01..2024-12-31"},
        {u"1. Drittel 2024", "2024-01-01..2024-04-30"},
        {u"2. Drittel 2024", "2024-05-01..2024-08-31"},
        {u"3. Drittel 2024", "2024-09-01..2024-12-31"},
        {u"1. Viertel 2024", "2024-01-01..2024-03-31"},
        {u"2. Viertel 2024", "2024-04-01..2024-06-30"},
        {u"3. Viertel 2024", "2024-07-01..2024-09-30"},
        {u"4. Viertel 2024", "2024-10-01..2024-12-31"},
        {u"Anfang 2024", "2024-01-01..2024-03-31"},
        {u"Ende 2024", "2024-10-01..2024-12-31"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Show(TimeRange(c.text, 9)))
            << Narrow(Textura::StringT<char>(Textura::StringT<char16_t>(c.text)));
}

// ---- forms ----------------------------------------------------------------------------------

std::string Hex(const Textura::StringT<char>& bytes)
{
    std::string text;
    // Room for a space, two hex digits and the terminating zero.
    char two[4];
    for (int i = 0; i < bytes.Length(); ++i) {
        // Without the cast a byte from 80 up could be negative as a char and would print as
        // FFFFFF91 instead of 91, cut off by the buffer.
        std::snprintf(two, sizeof two, "%s%02X", i ? " " : "", static_cast<unsigned char>(bytes[i]));
        text += two;
    }
    return text;
}

// Takes any callable that accepts the stream by reference, so one helper serves WriteTo,
// WriteInterval and WriteReverseInterval.
template <class Write>
std::string Bytes(const Write& write)
{
    Streams::DynamicMemBinaryWriteStream memory;
    write(memory);
    return Hex(memory.GetBuffer());
}

// The second interval contains the first, and Add still keeps both: members are neither merged nor
// dropped. The set tests below rely on this.
TimeRange TwoIntervals()
{
    TimeRange set = R(D(1950, 1, 1), D(1950, 12, 31));
    set.Add(R(D(1950, 1, 1), D(1955, 12, 31)));
    return set;
}

TEST(TimeRangeForms, BinaryValueIntervalAndReverseForms)
{
    const TimeRange year = R(D(1950, 1, 1), D(1950, 12, 31));
    // One byte for the kind, then for each date four bytes of day number, highest byte first, and
    // one byte for the calendar: 1 + 2 * 5 = 11. The day numbers 25226F and 252103 differ by 16C
    // hex, the 364 days from January 1 to December 31.
    EXPECT_EQ("01 00 25 21 03 00 00 25 22 6F 00", Bytes([&](auto& s) { year.WriteTo(s); }));
    EXPECT_EQ("01 00 25 21 03 00 00 25 22 6F 00", Bytes([&](auto& s) { year.WriteInterval(s); }));
    // The end date comes first here; each date keeps its own byte order and calendar byte.
    EXPECT_EQ("01 00 25 22 6F 00 00 25 21 03 00", Bytes([&](auto& s) { year.WriteReverseInterval(s); }));
    EXPECT_EQ(11, year.GetBinaryStreamSize());

    const TimeRange empty;
    EXPECT_EQ("00", Bytes([&](auto& s) { empty.WriteTo(s); }));
    EXPECT_EQ("00", Bytes([&](auto& s) { empty.WriteInterval(s); }));
    EXPECT_EQ("00", Bytes([&](auto& s) { empty.WriteReverseInterval(s); }));
    EXPECT_EQ(1, empty.GetBinaryStreamSize());

    const TimeRange set = TwoIntervals();
    const std::string bytes = Bytes([&](auto& s) { set.WriteTo(s); });
    // A set has kind 02 and then its count in four bytes, lowest byte first, unlike the dates. Its
    // members carry no kind byte of their own: 1 + 4 + 2 * 10 = 25.
    EXPECT_EQ("02 02 00 00 00 00 25 21 03 00 00 25 22 6F 00 00 25 21 03 00 00 25 29 91 00", bytes);
    EXPECT_EQ(25, set.GetBinaryStreamSize());
    // Written as one interval, a set shrinks to its earliest start and latest end, so the members
    // cannot be recovered from this form.
    EXPECT_EQ("01 00 25 21 03 00 00 25 29 91 00", Bytes([&](auto& s) { set.WriteInterval(s); })); // the hull

    // The interface stream writes the same bytes.
    const auto memory = Streams::DynamicMemBinaryWriteStream::Create();
    set.WriteTo(Holdwell::CoPtr<Streams::IBinaryWriteStream>(memory));
    EXPECT_EQ(bytes, Hex(memory->GetBuffer()));
}

TEST(TimeRangeForms, ReadingTheValueBack)
{
    TimeRange set = TwoIntervals();
    set.Add(R(D(1940, 3, 5), Chronel::Date()));
    // A set without members is a different value from a range without any: IsTimeSet must tell
    // them apart after reading too.
    TimeRange emptySet(KelmarLtm::Private::TimeObjectPtr(new KelmarLtm::Private::TimeSet));
    // The values cover the absence of a value, a plain interval, a set with an interval lacking
    // its end, a set without members, and two dates in different calendars, which only the
    // calendar byte can preserve.
    const TimeRange values[] = {TimeRange(), R(D(1950, 1, 1), D(1950, 12, 31)), set, emptySet,
                                R(Chronel::Date(D(1582, 10, 4), Chronel::Date::calJulian), D(1582, 10, 15))};
    for (const TimeRange& value : values) {
        Streams::DynamicMemBinaryWriteStream memory;
        value.WriteTo(memory);
        const Textura::StringT<char> bytes = memory.GetBuffer();
        Streams::MemBinaryReadStream in(bytes);
        TimeRange back = kFormer;
        // Reading into the sentinel shows that the former value is replaced, even when the value
        // read is empty.
        back.ReadFrom(in);
        EXPECT_EQ(0, back.Compare(value)) << Show(value);
        EXPECT_EQ(Show(value), Show(back));
        EXPECT_EQ(value.IsTimeSet(), back.IsTimeSet());
        EXPECT_EQ(value.IsEmpty(), back.IsEmpty());
        // Writing the value again must give the same bytes, which catches differences that Compare
        // or Show might not see.
        EXPECT_EQ(Hex(bytes), Bytes([&](auto& s) { back.WriteTo(s); }));

        TimeRange viaInterface = kFormer;
        viaInterface.ReadFrom(Holdwell::CoPtr<Streams::IBinaryReadStream>(
            Streams::MemBinaryReadStream::Create(bytes.c_str(), bytes.c_str() + bytes.Length())));
        EXPECT_EQ(Show(value), Show(viaInterface));
    }
}

// A short or damaged value leaves the former range and raises the stream's error.
TEST(TimeRangeForms, BadValuesLeaveTheRangeAsItWas)
{
    const auto read = [](const std::string& bytes, bool viaInterface) {
        TimeRange range = kFormer;
        std::string message;
        try {
            if (viaInterface) {
                range.ReadFrom(Holdwell::CoPtr<Streams::IBinaryReadStream>(
                    Streams::MemBinaryReadStream::Create(bytes.data(), bytes.data() + bytes.size())));
            } else {
                Streams::MemBinaryReadStream in(bytes.data(), static_cast<int>(bytes.size()));
                range.ReadFrom(in);
            }
        } catch (const Faulter::InformativeException& e) {
            message = e.what();
        }
        return message + "|" + Outcome(range);
    };
    // Holds the expected range as well, as the lambda returns message and range joined by "|".
    const std::string sint32 = "Streams::operator >> <Base> failed to read [sint32] from stream - data "
                               "format is not valid|unchanged";
    // The bytes are built with an explicit length because they contain zeros, at which a plain
    // string literal would end. The set of 15 bytes announces two members and holds only the
    // first: although that one reads completely, nothing of it reaches the range. A count of
    // 7FFFFFFF fails at its first missing date, and the negative count 80000000 is no error but
    // gives a set without members.
    const struct
    {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"", "Streams::operator >> <Base> failed to read [uint8] from stream - data format is not "
             "valid|unchanged"},
        {std::string("\x01\x00\x25\x21\x03\x00\x00\x25", 8), sint32},
        {std::string("\x01\x00\x25\x21\x03", 5), "Streams::operator >> <Base> failed to read [uint8] from "
                                                 "stream - data format is not valid|unchanged"},
        {std::string("\x02\x02\x00\x00\x00\x00\x25\x21\x03\x00\x00\x25\x22\x6F\x00", 15), sint32},
        {std::string("\x02\xFF\xFF\xFF\x7F", 5), sint32},
        {std::string("\x07", 1),
         "KelmarLtm::TimeRange::ReadFrom failed to read [time range kind 0x07] from stream - "
         "data format is not valid|unchanged"},
        {std::string("\x01\x00\x25\x21\x03\x09\x00\x25\x22\x6F\x00", 11),
         "KelmarLtm::TimeRange::ReadFrom failed to read [calendar 0x09] from stream - data format is not "
         "valid|unchanged"},
        {std::string("\x02\x00\x00\x00\x80", 5), "|{}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, read(c.bytes, false))
            << Hex(Textura::StringT<char>(c.bytes.data(), int(c.bytes.size())));
        EXPECT_EQ(c.expected, read(c.bytes, true))
            << Hex(Textura::StringT<char>(c.bytes.data(), int(c.bytes.size())));
    }
}

// Gives access to the key bytes of a range. The string overrides discard their input; the key
// checked below consists of its 11 bytes for kind and dates alone.
class KeyStream : public vosk::BinaryKeyWriteStream
{
public:
    KeyStream() : vosk::BinaryKeyWriteStream(1031) {}
    void PutString(const Textura::StringT<char>&, bool) override {}
    void PutString(const Textura::StringT<char16_t>&, bool) override {}
};

TEST(TimeRangeForms, KeysSortAsUnsignedBytes)
{
    // Two ranges share their start and differ in their end, so the second date must decide between
    // them. The input order matches neither expected order.
    const TimeRange ranges[] = {R(D(1950, 1, 2), D(1950, 1, 3)), R(D(1950, 1, 1), D(1950, 12, 31)),
                                R(D(1950, 1, 1), D(1950, 6, 30)), TimeRange()};
    const auto order = [&](bool endFirst) {
        std::vector<std::pair<vosk::BinaryKey, std::string>> keys;
        for (const TimeRange& range : ranges) {
            KeyStream stream;
            range.WriteKey(&stream, endFirst);
            keys.emplace_back(stream.GetBinaryKey(), Show(range));
        }
        std::sort(keys.begin(), keys.end(),
                  [](const auto& a, const auto& b) { return a.first.CompareBinaryKey(b.first) < 0; });
        std::string text;
        for (const auto& key : keys)
            text += key.second + " ";
        return text;
    };
    // Sorting by plain bytes gives date order only because the day numbers are written highest
    // byte first. A range without a value sorts before all the others in both orders.
    EXPECT_EQ("empty 1950-01-01..1950-06-30 1950-01-01..1950-12-31 1950-01-02..1950-01-03 ", order(false));
    // With the end first, January 3 precedes June 30 and December 31, so the range that starts
    // last moves ahead of the two that start on January 1.
    EXPECT_EQ("empty 1950-01-02..1950-01-03 1950-01-01..1950-06-30 1950-01-01..1950-12-31 ", order(true));

    KeyStream stream;
    R(D(1950, 1, 1), D(1950, 12, 31)).WriteKey(&stream, true);
    // The same bytes as WriteReverseInterval gives for this year.
    EXPECT_EQ("01 00 25 22 6F 00 00 25 21 03 00", Hex(stream.GetBinaryKey().GetKeyBytes()));
}

TEST(TimeRangeForms, TextForms)
{
    const TimeRange year = R(D(1950, 1, 1), D(1950, 12, 31));
    const TimeRange span = R(D(1950, 1, 1), D(1955, 12, 31));
    const TimeRange day = R(D(1950, 3, 5), D(1950, 3, 5));
    TimeRange set = year;
    set.Add(span);
    EXPECT_EQ(u"01.01.1950-31.12.1950", Wide(year.ToString(1031)));
    EXPECT_EQ(u"01/01/1950-31/12/1950", Wide(year.ToString(1033)));
    EXPECT_EQ(u"05.03.1950-05.03.1950", Wide(day.ToString(1031)));
    // A year that is both start and end is written once, whereas ToString above writes a single
    // day twice.
    EXPECT_EQ(u"1950", Wide(year.ToStringYear(1031)));
    EXPECT_EQ(u"1950-1955", Wide(span.ToStringYear(1031)));
    EXPECT_EQ(u"1950\r\n1950-1955", Wide(set.ToStringYear(1031)));
    // The first character separates the two dates of an interval, the second one the intervals.
    EXPECT_EQ(u"1950 1950+1955", Wide(set.ToStringYear(1031, u'+', u' ')));
    EXPECT_EQ(u"01.01.1950-31.12.1950,\r\n01.01.1950-31.12.1955", Wide(set.ToString(1031)));
    EXPECT_EQ(u"01.01.1950 31.12.1950;01.01.1950 31.12.1955", Wide(set.ToString(1031, u' ', u';')));
    EXPECT_EQ(u"1950.03.05-1950.03.05", Wide(day.ToStringYMD(1031)));
    // Starts with content so that text left over from before the call would show. The second call,
    // with an empty range, must likewise clear the result of the first.
    Textura::StringT<char> narrow = "x";
    set.ToStringYMD(narrow, 1031);
    EXPECT_EQ("1950.01.01-1950.12.31\r\n1950.01.01-1955.12.31", Narrow(narrow));
    TimeRange().ToStringYMD(narrow, 1031);
    EXPECT_EQ("", Narrow(narrow));
    EXPECT_EQ(u"", Wide(TimeRange().ToString(1031)));
    EXPECT_EQ(u"", Wide(TimeRange().ToStringYear(1031)));
    EXPECT_EQ(u"NULL", Wide(TimeRange().GetDbgString(1031)));

    // An interval without one of its dates writes nothing; the separators stay.
    TimeRange open = year;
    open.Add(R(D(1960, 1, 1), Chronel::Date()));
    open.Add(day);
    EXPECT_EQ(u"01.01.1950-31.12.1950;;05.03.1950-05.03.1950", Wide(open.ToString(1031, u'-', u';')));

    EXPECT_EQ(u"TimeInterval{ \"01.01.1950\" - \"31.12.1950\" }", Wide(year.GetDbgString(1031)));
    EXPECT_EQ(u"TimeInterval{ \"01.01.1950\" - \"\" }",
              Wide(R(D(1950, 1, 1), Chronel::Date()).GetDbgString(1031)));
    // Add to a set without members leaves a set with one member, not a plain interval, as the
    // second output shows.
    TimeRange one(KelmarLtm::Private::TimeObjectPtr(new KelmarLtm::Private::TimeSet));
    EXPECT_EQ(u"TimeSet{}", Wide(one.GetDbgString(1031)));
    one.Add(year);
    EXPECT_EQ(u"TimeSet{\r\n  TimeInterval{ \"01.01.1950\" - \"31.12.1950\" }\r\n}",
              Wide(one.GetDbgString(1031)));

    // The stream's own number format is left as it was.
    const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> stream(memory);
    // Settings that would spoil a date if they were applied to it: Write must print its dates in
    // decimal and still leave radix and width in place for the 255 that follows.
    stream->SetRadix(16);
    stream->SetWidth(3);
    year.Write(stream, 1031);
    stream->WriteNumber(255);
    year.WriteYear(stream, 1031);
    // " FF" is 255 padded to width 3 in radix 16. WriteYear does follow the number format of the
    // stream: 79E hex is 1950, written once as both years are equal.
    EXPECT_EQ(u"01.01.1950-31.12.19500x FF0x79E", Wide(memory->GetString()));
}

TEST(TimeRangeForms, TextConstructors)
{
    EXPECT_EQ("1945-01-01..1955-12-31", Show(TimeRange(u"um 1950", 1031)));
    EXPECT_EQ("Closing parenthesis expected", RaisedText([] { TimeRange(u"(1950", 1031); }));
    Faulter::ExceptionInfoPtr info;
    // A constructor has no former range to keep, so the unrecognized word, which leaves an
    // existing range unchanged in Run, gives an empty one here.
    const TimeRange failed(u"1950 xyz", 9, info);
    EXPECT_EQ("Unrecognized input: 'xyz'", Message(info));
    EXPECT_TRUE(failed.IsEmpty());
    // Reuses the info that holds the error from above: a successful call has to reset it, or
    // callers would see a stale error.
    const TimeRange german(u"12. Mai 1950", 1031, info);
    EXPECT_FALSE(info);
    EXPECT_EQ("1950-05-12..1950-05-12", Show(german));
}

} // namespace
