/*
 * Checks how a text path such as "A[1].B" is resolved to a field, which malformed paths raise a
 * message, and when a missing field is made on the way. PathsFixture supplies two nested blocks
 * with repeated fields, and Found turns a result into the field's full path, so the tables can
 * compare plain text. The last test covers the helper that strips a path down to its tags without
 * needing a document.
 */
#include "kelmardoc_FieldsFixture.h"

#include <kelmardoc_taghelpers.h>

#include <kelmar/testing/ResourceLanguage.h>

#include <platform/registry_testing.h>

namespace KelmarDocTest {

using namespace KelmarDoc;
using KelmarTest::RaisedText;

namespace {

// Root block keyed 1 with three repetitions of the group A (members B, and C in the
// second), eleven of T ("t0" ... "t10"); below it SUB keyed 2 with one A.
struct PathsFixture
{
    // `sub` exists by now, since the member initializers run before this body.
    PathsFixture()
    {
        for (int i = 0; i < 3; ++i)
            root->CreateChildField(u"A", String())->SetChildFieldValue(u"B", String::_Format(u"b%d", i));
        root->GetDescendantField(u"A[1]")->SetChildFieldValue(u"C", u"c1");
        // Eleven repetitions, so that indexes 8 and 10 exist and a number read in the wrong radix
        // lands on another field.
        for (int i = 0; i <= 10; ++i)
            root->CreateChildField(u"T", String::_Format(u"t%d", i));
        sub->CreateChildField(u"A", String())->SetChildFieldValue(u"B", u"sub");
    }

    DocumentPtr document = NewFieldsDocument();
    BlockPtr root = document->GetRootBlock();
    BlockPtr sub = AddUnitBlock(root, u"U.SUB", u"2");
};

// The found field as "<block key>/<path in block>", or "-" for none.
std::string Found(const Block& block, const char16_t* path, bool create = false)
{
    FieldPtr field;
    // The cast picks the overload that may create fields, even though callers pass a const block.
    const bool found = const_cast<Block&>(block).FindDescendantField(path, field, create);
    // The returned flag and the field must agree: true with a field, false with null.
    EXPECT_EQ(found, !field.IsNull()) << Text(String(path));
    return found ? Text(field->GetPath()) : "-";
}

} // namespace

TEST(FieldPathResolution, StepsRepetitionsPrefixesAndRadixes)
{
    PathsFixture f;
    // An index takes its radix from its prefix: 010 is octal and means 8, 0x0A means 10, and 08,
    // which is no octal number, is read as 8. Reading stops at the first foreign character, so 2x
    // means 2. A leading slash with no key before it stays in the same block.
    const struct
    {
        const char16_t* path;
        const char* found;
    } cases[] = {
        {u"A", "UNIT    00000001/A[0]"},
        {u"A[0]", "UNIT    00000001/A[0]"},
        {u"A[ 2 ]", "UNIT    00000001/A[2]"},
        {u"A [2]", "UNIT    00000001/A[2]"},
        {u"\t A[1] ", "UNIT    00000001/A[1]"},
        {u"A.B", "UNIT    00000001/A[0].B"},
        {u"A[1].B[0]", "UNIT    00000001/A[1].B"},
        {u"A[1]C", "UNIT    00000001/A[1].C"}, // "]" ends a step
        {u"A[2].C", "-"},                      // a member the repetition lacks
        {u"UNIT    00000001/A[1]", "UNIT    00000001/A[1]"},
        {u"/A[1]", "UNIT    00000001/A[1]"},
        {u"UNIT    00000002/A.B", "UNIT    00000002/A[0].B"},
        {u"UNIT    2/A", "UNIT    00000002/A[0]"}, // the prefix is read as a block key
        {u"UNIT    00000099/A", "-"},
        {u"", "-"},
        {u".A", "-"},
        {u"UNIT    00000001/", "-"},
        {u"/", "-"},
        {u"A..B", "-"},
        {u"T[2x]", "UNIT    00000001/T[2]"},
        {u"T[010]", "UNIT    00000001/T[8]"},
        {u"T[0x0A]", "UNIT    00000001/T[10]"},
        {u"T[08]", "UNIT    00000001/T[8]"},
        {u"T[11]", "-"},
        // A step that finds nothing ends the look-up before later brackets are read.
        {u"NOTE.B[x]", "-"},
        {u"A[9].B[-1]", "-"},
        {u"UNIT    00000099/A[x]", "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Found(*f.root, c.path), c.found) << Text(String(c.path));
    // Without a prefix the path starts in the block asked, here SUB. With one it can reach the
    // parent block too.
    EXPECT_EQ(Found(*f.sub, u"A.B"), "UNIT    00000002/A[0].B");
    EXPECT_EQ(Found(*f.sub, u"UNIT    00000001/T[3]"), "UNIT    00000001/T[3]");

    const Block& constant = *f.root;
    FieldPtrC field;
    EXPECT_TRUE(constant.FindDescendantField(u"A[1].C", field, false));
    EXPECT_EQ(Text(field->GetValue()), "c1");
    // `field` still holds C from the look-up above, so the null afterwards shows that a miss
    // resets it.
    EXPECT_FALSE(constant.FindDescendantField(u"A[5]", field, false));
    EXPECT_TRUE(field.IsNull());
}

// The messages come as narrow text in the ANSI code page (Windows-1252).
TEST(FieldPathResolution, BadBracketsRaiseTheirMessagesInTheProgramsLanguage)
{
    PathsFixture f;
    // The number is judged before the closing bracket: "A[x" complains about x, and only "A[2",
    // whose number is good, is reported as unclosed. Blanks are trimmed first, so "A[ ]" quotes an
    // empty text.
    const struct
    {
        const char16_t* path;
        const char* english;
        const char* german;
    } cases[] = {
        {u"A[x]", "'x' is not a valid number in brackets in FieldPath: 'A[x]'",
         "'x' ist keine g\xFC"
         "ltige Zahl in Klammern im Feldpfad: 'A[x]'"},
        {u"A[-1]", "'-1' is not a valid number in brackets in FieldPath: 'A[-1]'",
         "'-1' ist keine g\xFC"
         "ltige Zahl in Klammern im Feldpfad: 'A[-1]'"},
        {u"A[ ]", "'' is not a valid number in brackets in FieldPath: 'A[ ]'",
         "'' ist keine g\xFC"
         "ltige Zahl in Klammern im Feldpfad: 'A[ ]'"},
        {u"A[x", "'x' is not a valid number in brackets in FieldPath: 'A[x'",
         "'x' ist keine g\xFC"
         "ltige Zahl in Klammern im Feldpfad: 'A[x'"},
        {u"A[2", "Unclosed brackets in FieldPath: 'A[2'", "Nicht geschlossene Klammern im Feldpfad: 'A[2'"},
        {u"A.B[1", "Unclosed brackets in FieldPath: 'A.B[1'",
         "Nicht geschlossene Klammern im Feldpfad: 'A.B[1'"},
    };
    for (const bool german : {false, true}) {
        // A new one for each language, so the setting made on the next line ends with the pass.
        platform::TemporaryRegistry registry;
        KelmarTest::SetResourceLanguage(german ? u"DEU" : u"ENU");
        for (const auto& c : cases) {
            EXPECT_EQ(RaisedText([&] { Found(*f.root, c.path); }), german ? c.german : c.english)
                << Text(String(c.path));
            // The create flag doesn't soften the errors.
            EXPECT_EQ(RaisedText([&] { Found(*f.root, c.path, true); }), german ? c.german : c.english)
                << Text(String(c.path));
        }
    }
    // Still the three from the fixture: the failed paths, tried with creation in both languages,
    // added no A.
    EXPECT_EQ(f.root->GetChildFieldCount(u"A"), 3);
}

TEST(FieldPathResolution, CreatingMakesOnlyTheNextRepetition)
{
    const DocumentPtr document = NewFieldsDocument();
    const BlockPtr root = document->GetRootBlock();
    root->CreateChildField(u"A", String());
    root->CreateChildField(u"A", String());
    // The baseline for the counts below, taken with A[0] and A[1] in place.
    const int fields = document->GetFieldCount();

    // Index 2 is the next free one, but without the create flag it is only looked for.
    EXPECT_EQ(Found(*root, u"A[2]"), "-");
    EXPECT_EQ(document->GetFieldCount(), fields);
    // Further on than the next repetition names no field, and nothing is made.
    EXPECT_EQ(Found(*root, u"A[3]", true), "-");
    // A huge index must fail at once and not fill up the repetitions before it.
    EXPECT_EQ(Found(*root, u"A[2000000000].B", true), "-");
    EXPECT_EQ(document->GetFieldCount(), fields);

    EXPECT_EQ(Found(*root, u"A[2]", true), "UNIT    00000001/A[2]");
    EXPECT_EQ(root->GetChildFieldCount(u"A"), 3);
    EXPECT_EQ(Found(*root, u"A[3].B", true), "UNIT    00000001/A[3].B");
    EXPECT_EQ(Found(*root, u"NOTE", true), "UNIT    00000001/NOTE");
    // One for A[2], two for A[3] and its B, one for NOTE: 1 + 2 + 1 = 4.
    EXPECT_EQ(document->GetFieldCount(), fields + 4);
    // A tag the segment does not define is not made.
    EXPECT_EQ(Found(*root, u"A[0].NOTE", true), "-");
    EXPECT_EQ(Found(*root, u"UNKNOWN", true), "-");
    EXPECT_EQ(document->GetFieldCount(), fields + 4);

    const Block& constant = *root;
    // GetDescendantField gives T[0] although this test has made no T, whereas T[5], further on
    // than the next repetition, gives null.
    EXPECT_EQ(Text(constant.GetDescendantField(u"T")->GetPath()), "UNIT    00000001/T[0]");
    EXPECT_TRUE(root->GetDescendantField(u"T[5]").IsNull());
}

TEST(FieldPathResolution, TagPathsOfFieldPaths)
{
    // Everything up to the last slash is dropped, so "X/Y/A[1]" gives A. With false as the last
    // argument a malformed path gives an empty text and raises nothing.
    const struct
    {
        const char16_t* path;
        const char* tagPath;
        // The last index written in brackets, even if a later step has none: "K/A[2].B" gives 2.
        // Without brackets it is 0.
        int lastIndex;
    } cases[] = {
        {u"K/A[2].B", "A.B", 2}, {u"A.B[3]", "A.B", 3}, {u"X/Y/A[1]", "A", 1}, {u" A [ 0x1F ].B ", "A.B", 31},
        {u"A[1] .B", "", 1}, // a blank before the dot leaves a step without tag
        {u"A[1].B", "A.B", 1},   {u"A", "A", 0},        {u"/", "", 0},         {u"", "", 0},
        {u"A..B", "", 0},        {u".A", "", 0},        {u"A[x]", "", 0},      {u"A[2", "", 0},
    };
    for (const auto& c : cases) {
        // A value that no path in the table yields, so an index left unwritten would show up.
        int lastIndex = -7;
        EXPECT_EQ(Text(TagHelpers::FieldPathToTagPath(String(c.path), lastIndex, false)), c.tagPath)
            << Text(String(c.path));
        // For an empty tag path the index is not compared.
        if (*c.tagPath) {
            EXPECT_EQ(lastIndex, c.lastIndex) << Text(String(c.path));
        }
        EXPECT_EQ(Text(TagHelpers::FieldPathToTagPath(String(c.path), false)), c.tagPath);
    }
    // The texts are formatted directly, in English whatever the program's language.
    platform::TemporaryRegistry registry;
    KelmarTest::SetResourceLanguage(u"DEU");
    EXPECT_EQ(RaisedText([] { TagHelpers::FieldPathToTagPath(String(u"K/A[x]"), true); }),
              "'x' is not a valid number in brackets in FieldPath: 'K/A[x]'");
    EXPECT_EQ(RaisedText([] { TagHelpers::FieldPathToTagPath(String(u"A[2"), true); }),
              "Unclosed brackets in FieldPath: 'A[2'");
    // The empty step between the dots ends the parsing before "[x]" is read, so nothing is raised
    // even when errors are asked for.
    EXPECT_EQ(Text(TagHelpers::FieldPathToTagPath(String(u"A..B[x]"), true)), "");
}

} // namespace KelmarDocTest
