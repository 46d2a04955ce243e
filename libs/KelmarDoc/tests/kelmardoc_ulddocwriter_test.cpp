/*
 * Pins down, byte for byte, the text that ULDDocWriter produces. The formatting tests build a
 * small document or string, send it through DocumentULD, BlockULD or ValueULD, and compare the
 * result with the expected text. Those helpers meet in Output, which sets the options, opens a
 * memory stream, writes, ends the output and returns the bytes; FieldLines also checks and strips
 * the root block's opening lines. Output makes a new writer per call, so an option set for one
 * expectation does not reach the next. The last tests drive a writer directly to check its COM
 * interface, streams, events and refusals.
 */
#include "kelmardoc_ULDSupport.h"

#include <kelmardoc_ulddocwriter.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/TreePaths.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace KelmarDocTest;
using KelmarDoc::ULDDocWriter;
using Options = std::function<void(ULDDocWriter&)>;

// The bytes that `write` sends through a writer set up by `setup` into memory.
std::string Output(const Options& setup, const std::function<void(ULDDocWriter&)>& write)
{
    // Held here as well as by the writer, because the content is read after EndWrite.
    const Streams::DynamicMemTextWriteStreamAPtr memory = Streams::DynamicMemTextWriteStreamA::Create();
    ULDDocWriter writer;
    // Callers pass {} for the writer's defaults, and calling an empty std::function would throw.
    // The options go in before BeginWrite so that they hold from the first byte.
    if (setup)
        setup(writer);
    writer.BeginWrite(Streams::IWriteStreamPtr(memory));
    write(writer);
    writer.EndWrite();
    const Textura::StringT<char> bytes = memory->GetString();
    // A null c_str() must not reach the std::string constructor, so it is replaced by "". The
    // explicit length keeps zero bytes, which code page 1200 puts after each ASCII letter; without
    // it the result would end at the first one.
    return std::string(bytes.c_str() ? bytes.c_str() : "", static_cast<std::size_t>(bytes.Length()));
}

// Write is overloaded for documents, blocks, fields and strings; the conversion to the const
// pointer type names the one meant.
std::string DocumentULD(const DocumentPtr& document, const Options& setup = {})
{
    return Output(setup, [&](ULDDocWriter& writer) { writer.Write(KelmarDoc::DocumentPtrC(document)); });
}

std::string BlockULD(const BlockPtr& block, const Options& setup = {})
{
    return Output(setup, [&](ULDDocWriter& writer) { writer.Write(KelmarDoc::BlockPtrC(block)); });
}

// WriteLine adds no tag and ends the value with CR LF, so the wrapping tests can count columns
// from the value's first character. The value is passed by c_str() and therefore must not contain
// a zero character.
std::string ValueULD(const std::u16string& value, const Options& setup = {})
{
    return Output(setup, [&](ULDDocWriter& writer) { writer.WriteLine(String(value.c_str())); });
}

// The lines of a root block's own fields, after its "blk= " and key lines.
std::string FieldLines(const DocumentPtr& document, const Options& setup = {})
{
    const std::string all = DocumentULD(document, setup);
    const std::string head = "blk= DOC\r\nKEY= 1\r\n";
    // EXPECT and not ASSERT: ASSERT returns without a value, which does not compile in a function
    // that returns a string. A wrong head is reported and the caller's comparison still runs.
    EXPECT_EQ(all.substr(0, head.size()), head);
    // substr throws when its start lies beyond the end. With the min, an output shorter than the
    // head gives "" and an ordinary test failure instead of an exception.
    return all.substr(std::min(head.size(), all.size()));
}

std::string Repeat(char c, int n)
{
    return std::string(static_cast<std::size_t>(n), c);
}

// Widens char by char without decoding, so it is right for ASCII only. Tests with umlauts or other
// characters use u"" literals instead.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// ---- the format as a whole ------------------------------------------------------------------

TEST(ULDDocWriter, WritesTheFixtureDocumentAsTheGoldenFile)
{
    const std::string written = DocumentULD(GoldenDocument(), [](ULDDocWriter& writer) {
        writer.m_bWriteLevelID = true;
        writer.m_bLevelIDWithRoot = true;
        writer.m_bWriteEmptyFields = true;
    });
    EXPECT_EQ(written, KelmarTest::ReadFile(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/uld/document.uld"));
    // Checked apart from the golden file: if that file began with a UTF-8 byte order mark, the
    // comparison above would accept one in the output too.
    EXPECT_NE(written.substr(0, 3), "\xEF\xBB\xBF");
}

TEST(ULDDocWriter, NamesNestedBlocksAfterTheFirstDotAndWritesLevelLinesOnRequest)
{
    const DocumentPtr document = NewULDDocument();
    const BlockPtr root = document->GetRootBlock();
    AddULDBlock(root, u"DOC.PART", u"2");
    const BlockPtr second = AddULDBlock(root, u"DOC.PART", u"3");
    // This block is written as SUB.PIECE although SUB does not occur in the path given here, so
    // the written name cannot be obtained by cutting this string.
    AddULDBlock(second, u"DOC.PART.PIECE", u"4");

    // A block's own lines come first, then its child blocks in the order they were added. With
    // level lines on, LV stands between the blk and KEY lines: empty for the root, then 1. and 2.
    // for the two PART siblings.
    EXPECT_EQ(DocumentULD(document), "blk= DOC\r\nKEY= 1\r\n"
                                     "blk= PART\r\nKEY= 2\r\n"
                                     "blk= PART\r\nKEY= 3\r\n"
                                     "blk= SUB.PIECE\r\nKEY= 4\r\n");
    // The piece's definition has no level tag, so it has no level line.
    EXPECT_EQ(DocumentULD(document, [](ULDDocWriter& writer) { writer.m_bWriteLevelID = true; }),
              "blk= DOC\r\nLV= \r\nKEY= 1\r\n"
              "blk= PART\r\nLV= 1.\r\nKEY= 2\r\n"
              "blk= PART\r\nLV= 2.\r\nKEY= 3\r\n"
              "blk= SUB.PIECE\r\nKEY= 4\r\n");
    // A block written on its own is named the same way.
    EXPECT_EQ(BlockULD(second), "blk= PART\r\nKEY= 3\r\nblk= SUB.PIECE\r\nKEY= 4\r\n");
}

// ---- wrapping ------------------------------------------------------------------------------

struct WrapCase
{
    // Printed when the case fails, since the loop would otherwise not show which one it was.
    const char* what;
    // ASCII only, because it goes through Wide.
    std::string value;
    // Goes to m_bWriteLeadingWhitespace in the sixty-character test. The dash test shares this
    // struct but does not read the field; it runs with the writer's default, which keeps the space
    // at the start of a continued line.
    bool leadingWhitespace;
    // Includes the final CR LF that WriteLine adds.
    std::string expected;
};

TEST(ULDDocWriter, WrapsValuesAtSixtyCharacters)
{
    // 59 letters put the space at position 60. The break falls before it, so the space opens the
    // next line, or disappears when leading whitespace is switched off.
    const std::string words = Repeat('a', 59) + " next word";
    // The limit does not count a space carried to the next line: "ab " and 60 c give a second line
    // of 61 characters. Line breaks in the value become CR LF, a run of them collapses into one,
    // and one at the end adds no empty line. A break right after a full line of 60 still counts,
    // though, so 60 x, a break and "next" leave an empty line between them.
    const std::vector<WrapCase> cases = {
        {"60 without spaces", Repeat('x', 60), true, Repeat('x', 60) + "\r\n"},
        {"61 without spaces", Repeat('x', 61), true, Repeat('x', 60) + "\r\nx\r\n"},
        {"130 without spaces", Repeat('x', 130), true,
         Repeat('x', 60) + "\r\n" + Repeat('x', 60) + "\r\n" + Repeat('x', 10) + "\r\n"},
        {"wrap at a space", words, true, Repeat('a', 59) + "\r\n next word\r\n"},
        {"wrap at a space, no leading space", words, false, Repeat('a', 59) + "\r\nnext word\r\n"},
        {"a word carried over", "ab " + Repeat('c', 60), true, "ab\r\n " + Repeat('c', 60) + "\r\n"},
        {"two line breaks", "one\r\n\r\ntwo", true, "one\r\ntwo\r\n"},
        {"CR and LF alone", "one\rtwo\nthree", true, "one\r\ntwo\r\nthree\r\n"},
        {"a break at the end", "one\r\n", true, "one\r\n"},
        {"two spaces after a break", "one\r\n  two", true, "one\r\n  two\r\n"},
        {"runs of spaces", "a   b", true, "a   b\r\n"},
        {"a word cut before a break", Repeat('x', 60) + "\r\nnext", true,
         Repeat('x', 60) + "\r\n\r\nnext\r\n"},
        {"a space before a break", Repeat('x', 59) + " \r\nnext", true,
         Repeat('x', 59) + "\r\n \r\nnext\r\n"},
        {"empty", "", true, "\r\n"},
    };
    for (const WrapCase& c : cases) {
        EXPECT_EQ(
            ValueULD(Wide(c.value),
                     [&](ULDDocWriter& writer) { writer.m_bWriteLeadingWhitespace = c.leadingWhitespace; }),
            c.expected)
            << c.what;
    }
}

// Values that fit on one line go out as they are; only the last of the spaces they end
// with is dropped, as the wrapping would.
TEST(ULDDocWriter, WritesValuesShorterThanALineAsTheyAreLessOneTrailingSpace)
{
    struct ShortCase
    {
        const char* what;
        std::string value;
        bool leadingWhitespace;
        // Switched on in some cases to show that a dash in a value that fits on one line causes no
        // break.
        bool apostropheBreak;
        std::string expected;
    };
    // Leading spaces survive even with the whitespace option off, because that option concerns
    // lines begun by wrapping and not the start of the value. The longest case has 52 + 8 = 60
    // characters and still counts as one line.
    const std::vector<ShortCase> cases = {
        {"one word", "word", true, false, "word\r\n"},
        {"one trailing space", "word ", true, false, "word\r\n"},
        {"three trailing spaces", "word   ", true, false, "word  \r\n"},
        {"only a space", " ", true, false, "\r\n"},
        {"only three spaces", "   ", true, false, "  \r\n"},
        {"leading spaces", "  word", true, false, "  word\r\n"},
        {"leading spaces, option off", "  word", false, false, "  word\r\n"},
        {"a dash with the break", "one - two -three- ", true, true, "one - two -three-\r\n"},
        {"59 characters", Repeat('y', 58) + "z", true, true, Repeat('y', 58) + "z\r\n"},
        {"59 characters ending in a space", Repeat('y', 58) + " ", true, false, Repeat('y', 58) + "\r\n"},
        {"60 characters ending in a dash", Repeat('y', 52) + " a - b -", true, true,
         Repeat('y', 52) + " a - b -\r\n"},
        {"a control character", "a\tb\x01", true, false, "a\tb\x01\r\n"},
    };
    for (const ShortCase& c : cases) {
        EXPECT_EQ(ValueULD(Wide(c.value),
                           [&](ULDDocWriter& writer) {
                               writer.m_bWriteLeadingWhitespace = c.leadingWhitespace;
                               writer.m_bApostropheBreak = c.apostropheBreak;
                           }),
                  c.expected)
            << c.what;
    }
    // Code pages that do not keep ASCII as it is still convert the short value.
    EXPECT_EQ(ValueULD(u"ab", [](ULDDocWriter& w) { w.m_nCodePage = 1200; }), std::string("a\0b\0\r\n", 6));
    // These pages encode ASCII characters as the same single bytes, so the expected text is one
    // literal for the whole list.
    for (const int codePage : {0, 1, 850, 1252, 20127, 28591, 65001})
        EXPECT_EQ(ValueULD(u"KEY 7", [&](ULDDocWriter& w) { w.m_nCodePage = codePage; }), "KEY 7\r\n")
            << codePage;
}

TEST(ULDDocWriter, KeepsASpacedDashWithTheWordsBesideItWithTheApostropheBreak)
{
    // 50 letters and " word" fill columns 0 to 54. After them the space is at 55, the dash at 56
    // and "next" at 58 to 61, beyond the last column, 59.
    const std::string head = Repeat('a', 50) + " word";
    // The break moves back to before "word" so that "word - next" stays together, and here the
    // space stays at the end of the upper line, unlike in ordinary wrapping. In the fourth case
    // the third line holds 1 + 50 + 7 = 58 characters; " next" no longer fits and wraps the
    // ordinary way, leaving the dash behind. A line break in the value allows the dash rule again.
    // In the third case the value's own break after the dash is dropped and "three" joins the
    // dash.
    const std::vector<WrapCase> cases = {
        // column 55 at the space; "- next" passes column 59
        {"a dash across the line", head + " - next", true, Repeat('a', 50) + " \r\nword - next\r\n"},
        {"a dash that fits", Repeat('a', 40) + " word - next", true, Repeat('a', 40) + " word - next\r\n"},
        {"a dash ending a line of the value", "one two -\r\nthree", true, "one \r\ntwo -three\r\n"},
        // the second dash of the line crosses column 59 as well and stays where it is
        {"only the first break per line", head + " - next " + Repeat('b', 50) + " word - next", true,
         Repeat('a', 50) + " \r\nword - next\r\n " + Repeat('b', 50) + " word -\r\n next\r\n"},
        {"again after a line break", head + " - next\r\n" + head + " - next", true,
         Repeat('a', 50) + " \r\nword - next\r\n" + Repeat('a', 50) + " \r\nword - next\r\n"},
    };
    for (const WrapCase& c : cases) {
        EXPECT_EQ(ValueULD(Wide(c.value), [](ULDDocWriter& writer) { writer.m_bApostropheBreak = true; }),
                  c.expected)
            << c.what;
    }
    // Without the option the dash is an ordinary character.
    EXPECT_EQ(ValueULD(Wide(head + " - next")), head + " -\r\n next\r\n");
}

// ---- repeated fields ----------------------------------------------------------------------

TEST(ULDDocWriter, JoinsTheOccurrencesOfARepeatedTagIntoOneValue)
{
    const DocumentPtr document = NewULDDocument();
    const BlockPtr root = document->GetRootBlock();
    // The separator depends on the tag: & for R, ; for D and <<*>> for RR. It follows a space, and
    // the next value starts on a new line after one space.
    for (const char16_t* value : {u"a", u"b", u"c"})
        root->CreateChildField(u"R", String(value));
    root->CreateChildField(u"D", String(u"x"));
    // This value already ends in its tag's separator, so no second one is added: "y;" and not "y;
    // ;". A tag that occurs once, like RR below, gets none.
    root->CreateChildField(u"D", String(u"y;"));
    root->CreateChildField(u"D", String(u"z"));
    root->CreateChildField(u"RR", String(u"{\\rtf1 one}"));
    EXPECT_EQ(FieldLines(document), "R= a &\r\n b &\r\n c\r\n"
                                    "D= x ;\r\n y;\r\n z\r\n"
                                    "RR= {\\rtf1 one}\r\n");

    const DocumentPtr other = NewULDDocument();
    other->GetRootBlock()->CreateChildField(u"R", String(u"a&"));
    other->GetRootBlock()->CreateChildField(u"R", String(u"b"));
    other->GetRootBlock()->CreateChildField(u"RR", String(u"{\\rtf1 one}"));
    other->GetRootBlock()->CreateChildField(u"RR", String(u"{\\rtf1 two}"));
    EXPECT_EQ(FieldLines(other), "R= a&\r\n b\r\nRR= {\\rtf1 one} <<*>>\r\n {\\rtf1 two}\r\n");
    // Conversion to plain text comes after joining, so the separator survives while the line break
    // between the two values does not.
    EXPECT_EQ(FieldLines(other, [](ULDDocWriter& writer) { writer.m_bExportPlainText = true; }),
              "R= a&\r\n b\r\nRR= one <<*>> two\r\n"); // the joined text is one rich text
}

TEST(ULDDocWriter, WritesARepeatedTagAgainWhenItComesBackAfterAnotherOne)
{
    const DocumentPtr document = NewULDDocument();
    const BlockPtr root = document->GetRootBlock();
    // R a, D x, R b in the block's node order (fields made in a block keep the order
    // of their definitions, so they are placed by hand)
    for (const auto& [tag, value] : {std::pair{u"UNIT/R", u"a"}, {u"UNIT/D", u"x"}, {u"UNIT/R", u"b"}}) {
        Holdwell::AutoPtrC<KelmarDef::FieldDef> def;
        // ASSERT leaves the test here, because the steps below need the definition.
        ASSERT_TRUE(ULDDefinitions()->FindFieldDef(String(tag), def));
        const FieldPtr field(new KelmarDoc::Field(false));
        field->SetFieldDef(def);
        field->SetValue(String(value));
        KelmarDoc::DocNodeLocation location;
        // Places the field after the block's current last child, which yields KEY, R, D, R.
        field->MoveTo_(
            KelmarDoc::DocNodeInsertSpec(root->GetTree(), root.Get(), root->GetChildren().GetLast(), false),
            location);
    }
    // Each run of R writes the joined value of both occurrences, so "a" and "b" appear twice. Only
    // neighbouring occurrences share one line of output.
    EXPECT_EQ(FieldLines(document), "R= a &\r\n b\r\nD= x\r\nR= a &\r\n b\r\n");
    // Writing changes nothing: both runs of R are numbered from 0, and a look-up of
    // the occurrences by locus would have created a third R.
    EXPECT_EQ(FieldPaths(root), (std::vector<std::string>{"KEY", "R[0]", "D[0]", "R[0]"}));
}

TEST(ULDDocWriter, JoinsARepeatedGroupOnlyWhenAskedAndNoChildHasAValue)
{
    const auto document = [](bool withChild) {
        const DocumentPtr made = NewULDDocument();
        const BlockPtr root = made->GetRootBlock();
        root->CreateChildField(u"G", String(u"g1"));
        const FieldPtr second = root->CreateChildField(u"G", String(u"g2"));
        // One child with a value is enough to keep the groups apart: joined into one value, the
        // text could not show which occurrence M belongs to.
        if (withChild)
            second->CreateChildField(u"M", String(u"m"));
        return made;
    };
    const Options concat = [](ULDDocWriter& writer) { writer.m_bConcatGroupWithoutChildren = true; };
    EXPECT_EQ(FieldLines(document(false), concat), "G= g1 &\r\n g2\r\n");
    EXPECT_EQ(FieldLines(document(false)), "G= g1\r\nG= g2\r\n");
    EXPECT_EQ(FieldLines(document(true), concat), "G= g1\r\nG= g2\r\nM= m\r\n");
}

// ---- filtering ------------------------------------------------------------------------------

TEST(ULDDocWriter, LeavesOutFieldsAsTheOptionsSay)
{
    // The fields are created as E, S, F, NT, G but come out as NT, G, E, S, F, so the expected
    // texts below do not follow the order of these calls.
    const DocumentPtr document = NewULDDocument();
    const BlockPtr root = document->GetRootBlock();
    root->CreateChildField(u"E", String());
    root->CreateChildField(u"S", String(u"secret"));
    root->CreateChildField(u"F", String(u"foreign"));
    root->CreateChildField(u"NT", String(u"hier"))->SetHierarchical(true);
    root->CreateChildField(u"G", String()); // empty, without children
    const FieldPtr group = root->CreateChildField(u"G", String(u"g"));
    group->CreateChildField(u"M", String(u"m"));
    group->CreateChildField(u"N", String());
    const FieldPtr hierarchical = root->CreateChildField(u"G", String(u"h"));
    hierarchical->CreateChildField(u"M", String(u"hm"));
    // Only the group is marked, yet its child M is left out with it by default and comes back with
    // it when hierarchical fields are written.
    hierarchical->SetHierarchical(true);

    struct Case
    {
        const char* what;
        Options setup;
        std::string expected;
    };
    // Each case changes at most one option, so a difference from the first line shows the effect
    // of that option alone. By default sensitive fields are written, while empty, foreign and
    // hierarchical ones are not.
    const std::vector<Case> cases = {
        {"defaults", {}, "G= g\r\nM= m\r\nS= secret\r\n"},
        {"empty fields", [](ULDDocWriter& w) { w.m_bWriteEmptyFields = true; },
         "G= \r\nG= g\r\nM= m\r\nN= \r\nE= \r\nS= secret\r\n"},
        {"no sensitive data", [](ULDDocWriter& w) { w.m_bWriteSensitiveData = false; }, "G= g\r\nM= m\r\n"},
        {"foreign fields", [](ULDDocWriter& w) { w.m_bWriteForeignFields = true; },
         "G= g\r\nM= m\r\nS= secret\r\nF= foreign\r\n"},
        {"hierarchical fields", [](ULDDocWriter& w) { w.m_bWriteHierarchicalFields = true; },
         "NT= hier\r\nG= g\r\nM= m\r\nG= h\r\nM= hm\r\nS= secret\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldLines(document, c.setup), c.expected) << c.what;
}

TEST(ULDDocWriter, WritesTheChildrenOfAGroupWhoseOwnLineIsLeftOutForBeingEmpty)
{
    const DocumentPtr document = NewULDDocument();
    const FieldPtr group = document->GetRootBlock()->CreateChildField(u"G", String());
    group->CreateChildField(u"M", String(u"m"));
    // The group is not empty (a child has a value), so its line stays; a group left
    // out for being empty has only empty children, which are left out with it.
    EXPECT_EQ(FieldLines(document), "G= \r\nM= m\r\n");
    // Now neither the group nor its child has a value, so both lines go.
    group->GetChildField(0)->SetValue(String());
    EXPECT_EQ(FieldLines(document), "");
}

// ---- bytes and the document writer interface ------------------------------------------------

TEST(ULDDocWriter, WritesTheBytesOfCodePage850)
{
    // Python: "Grüße".encode("cp850") == b"\x47\x72\x81\xe1\x65"
    EXPECT_EQ(ValueULD(u"Gr\u00FC\u00DFe"), "\x47\x72\x81\xE1\x65\r\n");
    // Neither the euro sign nor the Chinese character exists in code page 850; each becomes one
    // question mark and the space between them stays.
    EXPECT_EQ(ValueULD(u"\u20AC \u4E2D"), "? ?\r\n");
    EXPECT_EQ(ValueULD(u"Gr\u00FC\u00DFe", [](ULDDocWriter& w) { w.m_nCodePage = 1252; }), "Gr\xFC\xDF"
                                                                                           "e\r\n");
    // Write with a string adds no line end, unlike WriteLine. The literal is split because a hex
    // escape takes in the hex digits that follow, and b is one.
    EXPECT_EQ(Output({}, [](ULDDocWriter& w) { w.Write(String(u"\u00FCber")); }), "\x81"
                                                                                  "ber");
}

TEST(ULDDocWriter, AnswersTheDocumentWriterInterfaceAndNoOther)
{
    Holdwell::CoPtr<ULDDocWriter> writer(new ULDDocWriter, false);
    void* object = nullptr;
    EXPECT_EQ(writer->QueryInterface(uuidT<KelmarDoc::IDocumentWriter>::uuid(), &object), S_OK);
    EXPECT_EQ(object, static_cast<KelmarDoc::IDocumentWriter*>(writer.Get()));
    // A successful QueryInterface hands out a reference of its own, which has to be given back.
    static_cast<KelmarDoc::IDocumentWriter*>(object)->Release();
    // Clients ask for the interface by this identifier, so a changed value would make their
    // QueryInterface calls fail.
    const GUID expected = {0x0FB2C96F, 0x06C2, 0x4781, {0x96, 0x44, 0xB4, 0xF9, 0xC2, 0x43, 0x40, 0x85}};
    EXPECT_TRUE(IsEqualGUID(uuidT<KelmarDoc::IDocumentWriter>::uuid(), expected));
    // Any non-null value will do: it shows that the failing call itself sets the pointer to null.
    object = &object;
    EXPECT_EQ(writer->QueryInterface(uuidT<Streams::IWriteStream>::uuid(), &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
}

TEST(ULDDocWriter, WritesIntoTextStreamsAndLeavesTheFileOutputInPlace)
{
    const KelmarTest::TemporaryFolder folder("ulddocwriter");
    const std::string path = folder.Path("out.uld").string();
    const DocumentPtr document = NewULDDocument();
    document->GetRootBlock()->SetChildFieldValue(u"TI", String(u"Gr\u00FC\u00DFe"));
    const std::string expected = "blk= DOC\r\nKEY= 1\r\nTI= Gr\x81\xE1"
                                 "e\r\n";

    ULDDocWriter writer;
    int begins = 0, ends = 0;
    struct Counter
    {
        int* count;
        // The event passes the writer, which is not needed for counting.
        void Count(ULDDocWriter*) { ++*count; }
    } onBegin{&begins}, onEnd{&ends};
    writer.OnBeginWrite.Bind<Counter, &Counter::Count>(&onBegin);
    writer.OnEndWrite.Bind<Counter, &Counter::Count>(&onEnd);

    writer.BeginWriteFile(String(Textura::StringT<char>(path.c_str())));
    // Kept for comparison with the writer's stream after the write into another stream.
    const Holdwell::CoPtr<Streams::IWriteStream> file = writer.GetStream();
    const Streams::DynamicMemTextWriteStreamAPtr narrow = Streams::DynamicMemTextWriteStreamA::Create();
    KelmarDoc::IDocumentWriter& sink = writer;
    // Writes to a second stream while the file output is open. The writer has to return to the
    // file afterwards, or the next Write would miss it.
    sink.Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(narrow), document);
    EXPECT_EQ(writer.GetStream().Get(), file.Get());
    writer.Write(KelmarDoc::DocumentPtrC(document));
    writer.EndWrite();
    EXPECT_EQ(Text(narrow->GetString()), expected);

    const Streams::DynamicMemTextWriteStreamWPtr wide = Streams::DynamicMemTextWriteStreamW::Create();
    // Needs no BeginWrite, as the stream comes with the call. A wide stream receives the
    // characters themselves, so the umlauts are not turned into code page 850 bytes.
    sink.Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(wide), document);
    EXPECT_EQ(KelmarTest::Wide(wide->GetString()), u"blk= DOC\r\nKEY= 1\r\nTI= Gr\u00FC\u00DFe\r\n");
    // One BeginWriteFile and one EndWrite so far: the two writes into text streams raised neither
    // event.
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);

    // Opens the output by itself, hence the second begin event. An appended document would show up
    // twice in the comparison below.
    writer.WriteToFile(String(Textura::StringT<char>(path.c_str())), document); // replaces the file
    EXPECT_EQ(begins, 2);
    // The test calls no EndWrite after WriteToFile, so the file must be complete once the writer
    // has turned to another stream.
    writer.BeginWrite(Streams::IWriteStreamPtr(Streams::DynamicMemTextWriteStreamA::Create()));
    EXPECT_EQ(KelmarTest::ReadFile(path), expected);
}

TEST(ULDDocWriter, RefusesMissingArguments)
{
    ULDDocWriter writer;
    const DocumentPtr document = NewULDDocument();
    // The expected strings are the text of the failed conditions, so renaming a variable in such a
    // condition of the writer changes them too. Here no BeginWrite has come first, and the
    // document itself is valid.
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([&] { writer.Write(KelmarDoc::DocumentPtrC(document)); })),
              "!m_pStream.IsEmpty()");
    // The empty pointer is typed so that it selects the overload for narrow text streams.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                  [&] { writer.Write(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(), document); })),
              "!pStream.IsEmpty()");
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                  [&] { writer.WriteToFile(String(), KelmarDoc::DocumentPtrC(document)); })),
              "!strFileName.IsEmpty()");
    // The writer still has no stream at this point, so the result also shows that the field is
    // checked before the stream.
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([&] { writer.Write(KelmarDoc::FieldPtrC(), true); })),
              "!pField.IsEmpty()");
}

} // namespace
