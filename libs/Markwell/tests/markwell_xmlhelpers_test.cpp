/*
 * Checks the texts raised by the Err functions and the guess GetXMLEncoding makes from the start
 * of a stream. Both tests run over a table. An error case holds a call to be made later, which
 * Raised runs to catch its message for comparison with the whole expected text. An encoding case
 * holds raw bytes, which are served through a memory stream.
 */
#include "markwell_TestSupport.h"

#include <markwell_xmlhelpers.h>

#include <Streams_MemStreams.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace MarkwellTest;

struct ErrCase
{
    // Kept as a callable so that the error is raised inside Raised and not while the table is
    // built.
    std::function<void()> raise;
    const char* message;
};

TEST(XMLHelpers, FormatErrorsQuoteEveryNameInPlaceholderOrder)
{
    // One name has an apostrophe to show the quoting: it is doubled inside the quotes, so B'C
    // comes out as 'B''C'.
    vosk::ArrayT<Textura::StringT<char16_t>> parents;
    parents.Add(u"A");
    parents.Add(u"B'C");
    // A list of parents is joined with commas, while parents given as separate arguments are
    // joined with "or". The invalid characters are passed with a length of 3, so the z of x&yz
    // must not appear, and they are not put in quotes. The one lambda that captures refers to the
    // parents array, which has to live until the loop is done.
    const ErrCase cases[] = {
        {[] { Markwell::ErrAttributeMissing(u"e", u"a"); }, "Missing attribute 'a' for element 'e'."},
        {[] { Markwell::ErrInconsistentAttributes(u"e"); }, "Inconsistent attributes in element 'e'."},
        {[] { Markwell::ErrInvalidAttributes(u"e", u"a", u"b"); },
         "Combination of values of attributes 'a' and 'b' is not valid in element 'e'."},
        {[] { Markwell::ErrInvalidAttributeValue(u"e", u"a", u"it's"); },
         "Attribute 'a' of element 'e' may not have value 'it''s'."},
        {[] { Markwell::ErrInvalidCharacters(Textura::LightStringT<char16_t>(u"x&yz", 3)); },
         "Invalid characters: x&y"},
        {[] { Markwell::ErrInvalidRootElement(u"e"); }, "Element 'e' is not valid as root element."},
        {[] { Markwell::ErrElementNotClosed(u"e"); }, "Missing closing tag for element 'e'."},
        {[] { Markwell::ErrElementNotOpen(u"e"); }, "Missing opening tag for element 'e'."},
        {[] { Markwell::ErrMustBeRootElement(u"e"); }, "Element 'e' must be a root element."},
        {[&] { Markwell::ErrParentElementExpected(u"e", parents); },
         "'e' element must have parent element of type 'A', 'B''C'."},
        {[] { Markwell::ErrParentElementExpected(u"e", u"p"); },
         "'e' element must have parent element of type 'p'."},
        {[] { Markwell::ErrParentElementExpected(u"e", u"p", u"q", u"r"); },
         "'e' element must have parent element of type 'p' or 'q' or 'r'."},
        {[] { Markwell::ErrParentElementExpected(u"e", u"1", u"2", u"3", u"4", u"5", u"6", u"7"); },
         "'e' element must have parent element of type '1' or '2' or '3' or '4' or '5' or '6' or '7'."},
        {[] { Markwell::ErrUnrecognizedAttribute(u"e", u"a"); },
         "Unrecognized attribute 'a' of 'e' element."},
        {[] { Markwell::ErrUnrecognizedElement(u"kx:Document"); }, "Unrecognized element 'kx:Document'."},
        {[] { Markwell::ErrInvalidAttribute(u"e", u"a", u"Use b."); },
         "Attribute 'a' is not valid in element 'e'. 'Use b.'"},
    };
    for (const ErrCase& c : cases)
        EXPECT_EQ(c.message, Raised(c.raise));
}

TEST(XMLHelpers, EncodingIsSniffedFromTheFirstBytes)
{
    const struct
    {
        // Rows with zero bytes give their length explicitly, as a plain literal would end at the
        // first zero. After the mark FF FE, three bytes are enough for UTF-16. Without a mark, the
        // 12 bytes of "<?xml " in UTF-16 are recognised but the first 8 of them are not, and UTF-8
        // is the answer, as it is for empty input.
        std::string bytes;
        Markwell::XMLEncoding encoding;
    } cases[] = {
        {std::string("\xFF\xFE<", 3), Markwell::XMLUTF16},
        {std::string("<\0?\0x\0m\0l\0 \0", 12), Markwell::XMLUTF16},
        {std::string("<\0?\0x\0m\0", 8), Markwell::XMLUTF8},
        {"\xEF\xBB\xBF<?xml", Markwell::XMLUTF8},
        {"<?xml version", Markwell::XMLUTF8},
        {"", Markwell::XMLUTF8},
    };
    for (const auto& c : cases) {
        // The stream is given the first byte and the one past the last, which are the same for the
        // empty case. The bytes belong to the table, which outlives the stream.
        auto stream = Streams::MemReadStream::Create(c.bytes.data(), c.bytes.data() + c.bytes.size());
        EXPECT_EQ(c.encoding, Markwell::GetXMLEncoding(Holdwell::CoPtr<Streams::IReadStream>(stream)))
            << c.bytes.size();
    }
}

} // namespace
