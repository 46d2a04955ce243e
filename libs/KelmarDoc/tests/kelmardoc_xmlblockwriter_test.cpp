/*
 * Writes blocks of a small document as XML and checks the text that comes out. BlockXML runs the
 * writer on one block, with 0 for a standalone fragment or 1 for a block inside a document, and
 * can first pass the writer to a callback that sets options or binds handlers. Some checks compare
 * just the start tags, which BlockTags cuts out; others search the text or compare two whole
 * outputs. Date texts depend on the locale, so tests that expect them pin one before they write.
 * The event tests collect the handlers' calls in a local log and compare their order.
 */
#include "kelmardoc_XMLWriterSupport.h"

#include <kelmar/testing/Raised.h>
#include <kelmardoc_xmldatetime.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace KelmarDocTest;
using KelmarDoc::XMLBlockWriter;

// Expected on the first tag of a standalone fragment; the blocks nested in it rely on that
// declaration.
const std::string kNamespace = "xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\"";

// The start tags of the blocks of `xml`, in order.
std::vector<std::string> BlockTags(const std::string& xml)
{
    std::vector<std::string> tags;
    // A tag ends at the first '>' after its start, which is included: from 10 to a '>' at 20 makes
    // 11 characters. An attribute value with a raw '>' would cut the tag short, so the tests keep
    // such values out of block attributes.
    for (std::size_t at = xml.find("<kx:Block"); at != std::string::npos; at = xml.find("<kx:Block", at + 1))
        tags.push_back(xml.substr(at, xml.find('>', at) - at + 1));
    return tags;
}

TEST(XMLBlockWriter, TypesBlocksInsideADocumentByTheirOwnNamesAndStandaloneBlocksByTheWholeID)
{
    const DocumentPtr document = NewWriterDocument();
    const BlockPtr root = document->GetRootBlock();
    const BlockPtr series = AddWriterBlock(root, u"FOND.SER", u"2");
    AddWriterBlock(series, u"FOND.SER.FILE", u"3");

    // Inside a document each block is named by the last part of its ID, for the parent gives the
    // rest: FOND.SER.FILE becomes FILE.
    EXPECT_EQ(BlockTags(BlockXML(root, 1)),
              (std::vector<std::string>{"<kx:Block Type=\"FOND\">", "<kx:Block Type=\"SER\">",
                                        "<kx:Block Type=\"FILE\">"}));
    EXPECT_EQ(BlockTags(BlockXML(root, 0)),
              (std::vector<std::string>{"<kx:Block " + kNamespace + " Type=\"FOND\">",
                                        "<kx:Block Type=\"SER\">", "<kx:Block Type=\"FILE\">"}));
    // Here the series is the outermost block. With no parent in the text to complete its name, it
    // states FOND.SER in full, while its child keeps the short form.
    EXPECT_EQ(BlockTags(BlockXML(series, 0)),
              (std::vector<std::string>{"<kx:Block " + kNamespace + " Type=\"FOND.SER\">",
                                        "<kx:Block Type=\"FILE\">"}));

    // A block that belongs to no document has no document key to offer, and the standalone form
    // raises an assertion instead of writing the block.
    const BlockPtr loose(new KelmarDoc::Block(BlockDef(u"FOND", WriterDefinitions()), false));
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { BlockXML(loose, 0); })),
              "!pDocument.IsEmpty()");
}

// A child block inherits the stamps of the root when the text is read, so it has to state just
// those that differ. A stamp that the child lacks is left out too, even if the root has one.
TEST(XMLBlockWriter, StatesStampsOnTheRootBlockAndOnChildBlocksOnlyWhereTheyDiffer)
{
    const KelmarTest::PinnedLocale locale(1031);
    const DocumentPtr document = NewWriterDocument();
    const BlockPtr root = document->GetRootBlock();
    StampRoot(root);
    // Agrees with the root in each stamp it has and lacks a change date, so its tag carries the
    // type alone.
    const BlockPtr same = AddWriterBlock(root, u"FOND.SER", u"2");
    same->SetCreationDate(At(2024, 3, 1, 8, 0));
    same->SetCreatorID(User(u"anna"));
    same->SetOwnerID(User(u"carl"), false);
    // Unlike the ids above, which are equal texts made anew, this one is the same text object.
    // Both kinds of equality have to suppress the attribute.
    same->SetChangerID(root->GetChangerID()); // the root's own text, shared
    // Differs in change date, owner and creator, and these three attributes appear in its tag. The
    // creator differs from the root's by a single capital letter.
    const BlockPtr other = AddWriterBlock(root, u"FOND.SER", u"3");
    other->SetChangeDate(At(2024, 4, 1, 12, 0));
    other->SetOwnerID(User(u"dora"), false);
    other->SetCreatorID(User(u"Anna")); // user ids compare exactly
    // Has no stamps at all, although the root has all five. Nothing is written for the difference.
    const BlockPtr unstamped = AddWriterBlock(root, u"FOND.SER", u"4");

    EXPECT_EQ(
        BlockTags(BlockXML(root, 1)),
        (std::vector<std::string>{
            "<kx:Block Type=\"FOND\" CreationDate=\"01.03.2024 08:00:00\" CreatorID=\"anna\" "
            "ChangeDate=\"02.03.2024 17:45:00\" ChangerID=\"ben\" OwnerID=\"carl\">",
            "<kx:Block Type=\"SER\">",
            "<kx:Block Type=\"SER\" CreatorID=\"Anna\" ChangeDate=\"01.04.2024 12:00:00\" OwnerID=\"dora\">",
            "<kx:Block Type=\"SER\">"}));
}

// The dates follow the user's locale as it stands at each write, also for dates
// written just before in another locale, and among more dates than are written
// twice in a row. After the first round both dates of the root are made anew for
// the same start tag.
TEST(XMLBlockWriter, WritesDatesInTheUserLocaleAsItStandsAtEachWrite)
{
    const DocumentPtr document = NewWriterDocument();
    const BlockPtr root = document->GetRootBlock();
    StampRoot(root);
    // The first two are the dates of the root. The last is one minute after the first, so a text
    // reused on a near match would be noticed.
    const std::vector<Chronel::DateTime> dates{At(2024, 3, 1, 8, 0),   At(2024, 3, 2, 17, 45),
                                               At(2024, 12, 31, 0, 0), At(1999, 1, 2, 3, 4),
                                               At(2030, 6, 7, 23, 59), At(2024, 3, 1, 8, 1)};
    // The return to 1031 matters: a text kept from the 1033 case must not turn up again, nor may
    // one from the first case have blocked the second.
    const struct
    {
        platform::LCID locale;
        const char* created;
        const char* changed;
    } cases[] = {{1031, "CreationDate=\"01.03.2024 08:00:00\"", "ChangeDate=\"02.03.2024 17:45:00\""},
                 {1033, "CreationDate=\"3/1/2024 8:00:00\"", "ChangeDate=\"3/2/2024 17:45:00\""},
                 {1031, "CreationDate=\"01.03.2024 08:00:00\"", "ChangeDate=\"02.03.2024 17:45:00\""}};
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so each case sets the locale anew.
        const KelmarTest::PinnedLocale locale(c.locale);
        const std::string tag = BlockTags(BlockXML(root, 1)).at(0);
        EXPECT_TRUE(Has(tag, c.created)) << c.locale;
        EXPECT_TRUE(Has(tag, c.changed)) << c.locale;
        // In the second round each date comes back after five others, so its text may or may not
        // still be kept. Either way it has to equal the direct conversion.
        for (int round = 0; round < 2; ++round)
            for (const Chronel::DateTime& date : dates)
                EXPECT_EQ(Text(KelmarDoc::FormatXMLDateTime(date)), Text(date.ToStringW(1024))) << c.locale;
    }
}

// A date the thread made before four others is the one whose text is kept longest;
// a start tag that takes it again and then a date of its own keeps both texts: the
// new one does not go where the one just taken lies.
TEST(XMLBlockWriter, KeepsADateTakenAgainBesideANewOneInOneStartTag)
{
    const KelmarTest::PinnedLocale locale(1031);
    const DocumentPtr document = NewWriterDocument();
    const BlockPtr root = document->GetRootBlock();
    StampRoot(root);
    // The texts are thrown away; the calls are made for what they leave in the thread's store of
    // recent dates.
    const auto make = [](std::initializer_list<Chronel::DateTime> dates) {
        for (const Chronel::DateTime& date : dates)
            KelmarDoc::FormatXMLDateTime(date);
    };
    // Four dates that the tag does not use push out what earlier tests on this thread may have
    // left, so the test does not depend on their order.
    make({At(1990, 1, 1, 1, 0), At(1990, 1, 2, 1, 0), At(1990, 1, 3, 1, 0), At(1990, 1, 4, 1, 0)});
    // The creation date is now the oldest of the last four made. The tag takes it again and then
    // makes the change date, which must not overwrite it while the tag is still being written.
    make({root->GetCreationDate(), At(1991, 1, 1, 1, 0), At(1991, 1, 2, 1, 0), At(1991, 1, 3, 1, 0)});

    const std::string tag = BlockTags(BlockXML(root, 1)).at(0);
    EXPECT_TRUE(Has(tag, "CreationDate=\"01.03.2024 08:00:00\"")) << tag;
    EXPECT_TRUE(Has(tag, "ChangeDate=\"02.03.2024 17:45:00\"")) << tag;
}

TEST(XMLBlockWriter, CountsMoreThanTenChildFieldsAndWritesLevelIDsOnRequest)
{
    const DocumentPtr document = NewWriterDocument();
    const BlockPtr root = document->GetRootBlock(); // KEY
    // The root already has its KEY, so nine more fields make ten, the largest number for which no
    // count is written.
    for (int i = 0; i < 9; ++i)
        root->CreateChildField(u"T", String(u"t"));
    const BlockPtr first = AddWriterBlock(root, u"FOND.SER", u"2");
    const BlockPtr second = AddWriterBlock(root, u"FOND.SER", u"3");
    AddWriterBlock(second, u"FOND.SER.FILE", u"4");
    AddWriterBlock(second, u"FOND.SER.FILE", u"5");
    ASSERT_EQ(root->GetChildFieldCount(), 10);
    EXPECT_FALSE(Has(BlockXML(root, 1), "FieldsCount"));
    // The eleventh field crosses the limit, and the tag now states 11.
    root->CreateChildField(u"T", String(u"t"));
    EXPECT_EQ(BlockTags(BlockXML(root, 1))[0], "<kx:Block Type=\"FOND\" FieldsCount=\"11\">");

    const auto levels = [](bool withRoot) {
        // The flag is captured by value because the returned function runs after the parameter of
        // the outer one is gone.
        return [withRoot](XMLBlockWriter& w) {
            w.m_bWriteLevelID = true;
            w.m_bLevelIDWithRoot = withRoot;
        };
    };
    // The ID comes from the position among siblings, not from the key: this is the second series
    // below the root, hence 2., and its files are 2.1. and 2.2.
    EXPECT_EQ(BlockTags(BlockXML(second, 1, levels(false))),
              (std::vector<std::string>{"<kx:Block Type=\"SER\" LevelID=\"2.\">",
                                        "<kx:Block Type=\"FILE\" LevelID=\"2.1.\">",
                                        "<kx:Block Type=\"FILE\" LevelID=\"2.2.\">"}));
    const std::vector<std::string> withRoot = BlockTags(BlockXML(root, 1, levels(true)));
    ASSERT_EQ(withRoot.size(), 5u);
    EXPECT_EQ(withRoot[0], "<kx:Block Type=\"FOND\" FieldsCount=\"11\" LevelID=\"1.\">");
    // Entry 4 is the last of root, first series, second series and two files. With the root
    // counted as 1. its ID gains one leading step, from 2.2. to 1.2.2.
    EXPECT_EQ(withRoot[4], "<kx:Block Type=\"FILE\" LevelID=\"1.2.2.\">");
    // Without the root in the count nothing is left to number for the root itself, but the
    // attribute is still written, with an empty value.
    EXPECT_EQ(BlockTags(BlockXML(root, 1, levels(false)))[0],
              "<kx:Block Type=\"FOND\" FieldsCount=\"11\" LevelID=\"\">");
    EXPECT_FALSE(Has(BlockXML(first, 1), "LevelID"));
}

// The fields of a block come out in their order and with the bytes of each field
// written on its own (a handler of the field event makes the field writer write each
// piece by piece): more plain fields than one step takes, values to escape, fields
// written piece by piece between plain ones, empty fields left out, a child block
// after them; stored values and plain-text export alike.
TEST(XMLBlockWriter, WritesTheFieldsOfABlockAsEachOnItsOwn)
{
    const DocumentPtr document = NewWriterDocument();
    const BlockPtr root = document->GetRootBlock();
    const std::string rtf = "{\\rtf1 Hello {\\b bold}\\par}";
    // The differing divisors mix the kinds of field at irregular distances. At i = 31 an A to
    // escape and an empty A come together, since 31 % 7 is 3 and 31 % 9 is 4; at i = 38 an A and a
    // DATE do.
    for (int i = 0; i < 40; ++i) {
        root->CreateChildField(u"T", String(std::to_string(i).c_str()));
        if (i % 7 == 3)
            root->CreateChildField(u"A", String(u"a < b & \"c\""));
        if (i % 11 == 5)
            root->CreateChildField(u"DATE", String(u"1950-1960"));
        if (i % 13 == 6)
            root->CreateChildField(u"RT", String(rtf.c_str()));
        if (i % 9 == 4)
            root->CreateChildField(u"A", String());
        // Created in the middle of the loop, so fields are still added to the root after it has a
        // child block.
        if (i == 20)
            AddWriterBlock(root, u"FOND.SER", u"2")->CreateChildField(u"T", String(u"in the child"));
        if (i == 30)
            root->CreateChildField(u"A", String(u"x"))->SetHierarchical(true);
    }
    // Does nothing on purpose. What counts is that a handler is bound, and any difference in the
    // output then comes from the writer and not from the handler.
    struct Quiet
    {
        void FieldAttributes(XMLBlockWriter*, const KelmarDoc::FieldPtrC&) {}
    } quiet;
    for (const bool plainText : {false, true}) {
        SCOPED_TRACE(plainText ? "plain text" : "stored values");
        const auto setup = [&](bool eachOnItsOwn) {
            // The flag is copied because the inner function outlives the call that made it; the
            // references point to variables of the test, which live longer.
            return [&, eachOnItsOwn](XMLBlockWriter& w) {
                w.SetExportPlainText(plainText);
                // Set for the field that is made hierarchical at i = 30, in both runs alike.
                w.m_bWriteHierarchicalFields = true;
                if (eachOnItsOwn)
                    w.OnFieldAttributesWriting.Bind<Quiet, &Quiet::FieldAttributes>(&quiet);
            };
        };
        const std::string xml = BlockXML(root, 1, setup(false));
        EXPECT_EQ(xml, BlockXML(root, 1, setup(true)));
        // These two follow each other although i = 38 also creates an A and a DATE in between, so
        // the order in the block is not the order of creation.
        EXPECT_TRUE(Has(xml, "<kx:Field Type=\"T\" Value=\"38\"/>\r\n  <kx:Field Type=\"T\" Value=\"39\"/>"))
            << xml;
        EXPECT_TRUE(Has(xml, "<kx:Field Type=\"T\" Value=\"in the child\"/>\r\n  </kx:Block>")) << xml;
        EXPECT_TRUE(Has(xml, "<kx:Field Type=\"A\" Value=\"a &lt; b &amp; &quot;c&quot;\"/>")) << xml;
    }
}

TEST(XMLBlockWriter, WritesAnOwnershipHistoryThatSaysMoreThanTheOwnerAndAnEmptyBlockWithoutContent)
{
    const KelmarTest::PinnedLocale locale(1031);
    const DocumentPtr document = NewWriterDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetCreationDate(At(2024, 3, 1, 8, 0));
    root->SetOwnerID(User(u"anna"), false);
    // An open-ended item with the owner and the creation date of the block adds nothing to the two
    // attributes, so no history is written.
    root->AddOwnershipHistoryItem(User(u"anna"), At(2024, 3, 1, 8, 0), Chronel::DateTime());
    EXPECT_FALSE(Has(BlockXML(root, 1), "kx:OwnerHistory")); // it only repeats the owner
    // A second item makes the history worth writing, and then the first is included too. The
    // history stands before the fields, and an item without an end gets no attribute for it.
    root->AddOwnershipHistoryItem(User(u"ben"), At(2024, 3, 5, 10, 0), Chronel::DateTime());
    EXPECT_TRUE(Has(BlockXML(root, 1),
                    "CreationDate=\"01.03.2024 08:00:00\" OwnerID=\"anna\">\r\n"
                    "  <kx:OwnerHistory>\r\n"
                    "    <kx:OwnerHistoryItem OwnerID=\"anna\" Start=\"01.03.2024 08:00:00\"/>\r\n"
                    "    <kx:OwnerHistoryItem OwnerID=\"ben\" Start=\"05.03.2024 10:00:00\"/>\r\n"
                    "  </kx:OwnerHistory>\r\n"
                    "  <kx:Field Type=\"KEY\" Value=\"1\"/>\r\n"));

    const BlockPtr empty = root->CreateChildBlock(BlockDef(u"FOND.SER", WriterDefinitions()));
    empty->CreateChildField(u"P", String()); // written on its own, not inside an empty block
    // The empty P must be dropped before the tag is closed. Had it opened the content, the text
    // would have a separate end tag.
    EXPECT_EQ(BlockXML(empty, 1), "<kx:Block Type=\"SER\"/>");
}

TEST(XMLBlockWriter, RelaysTheFieldWritersEventsAndCallsItsOwnAroundEachBlock)
{
    const DocumentPtr document = NewWriterDocument();
    const BlockPtr root = document->GetRootBlock();
    // The two fields are left out at different points, and the log tells them apart: A still
    // causes a "before field" entry, C causes none.
    root->CreateChildField(u"A", String());
    root->CreateChildField(u"C", String(u"foreign"));
    AddWriterBlock(root, u"FOND.SER", u"2");

    struct Log
    {
        std::vector<std::string> entries;
        void BeforeBlock(XMLBlockWriter*, const KelmarDoc::BlockPtrC& block)
        {
            entries.push_back("before block " + Text(block->GetKey().GetText()));
        }
        void BlockAttributes(XMLBlockWriter* sender, const KelmarDoc::BlockPtrC&)
        {
            entries.push_back("block attributes");
            // Possible because the start tag is still open during this event. The attribute lands
            // behind Type, as the tags checked at the end show.
            sender->GetStream()->WriteAttribute(u"Mark", 1);
        }
        void BeforeField(XMLBlockWriter*, const KelmarDoc::FieldPtrC& field)
        {
            entries.push_back("before field " + Text(field->GetTagID()));
        }
        void FieldAttributes(XMLBlockWriter*, const KelmarDoc::FieldPtrC& field)
        {
            entries.push_back("field attributes " + Text(field->GetTagID()));
        }
    } log;
    // The handlers are bound before writing starts, and the log is declared outside, so it
    // outlives the writer that calls into it.
    const std::string xml = BlockXML(root, 1, [&](XMLBlockWriter& w) {
        w.BeforeBlockWriting.Bind<Log, &Log::BeforeBlock>(&log);
        w.OnBlockAttributesWriting.Bind<Log, &Log::BlockAttributes>(&log);
        w.BeforeFieldWriting.Bind<Log, &Log::BeforeField>(&log);
        w.OnFieldAttributesWriting.Bind<Log, &Log::FieldAttributes>(&log);
    });
    // The empty A is examined and left out by the field writer; the foreign C is left
    // out by the block writer before the field writer sees it.
    EXPECT_EQ(log.entries, (std::vector<std::string>{
                               "before block ARCH    00000001", "block attributes", "before field KEY",
                               "field attributes KEY", "before field A", "before block ARCH    00000002",
                               "block attributes", "before field KEY", "field attributes KEY"}));
    EXPECT_EQ(BlockTags(xml), (std::vector<std::string>{"<kx:Block Type=\"FOND\" Mark=\"1\">",
                                                        "<kx:Block Type=\"SER\" Mark=\"1\">"}));
}

// With both handlers bound, as in the test before, one relay could hide that the other is missing.
// Here each is bound alone.
TEST(XMLBlockWriter, RelaysEachFieldEventOnItsOwnWhenOnlyThatOneHasAHandler)
{
    const DocumentPtr document = NewWriterDocument();
    const BlockPtr root = document->GetRootBlock();
    root->CreateChildField(u"A", String());
    AddWriterBlock(root, u"FOND.SER", u"2");

    struct Log
    {
        std::vector<std::string> entries;
        void Field(XMLBlockWriter*, const KelmarDoc::FieldPtrC& field)
        {
            // Notes the block as well, which shows that a field of the child block is reported
            // with its own block and not with the root.
            entries.push_back(Text(field->GetTagID()) + " in " + Text(field->GetBlock()->GetKey().GetText()));
        }
    };
    const struct
    {
        bool before;
        std::vector<std::string> entries;
    } cases[] = {
        // The empty A is examined before it is left out, and has no attributes.
        {true, {"KEY in ARCH    00000001", "A in ARCH    00000001", "KEY in ARCH    00000002"}},
        {false, {"KEY in ARCH    00000001", "KEY in ARCH    00000002"}},
    };
    for (const auto& c : cases) {
        // A fresh log for each case, as the second would otherwise begin with the entries of the
        // first.
        Log log;
        const std::string xml = BlockXML(root, 1, [&](XMLBlockWriter& w) {
            if (c.before)
                w.BeforeFieldWriting.Bind<Log, &Log::Field>(&log);
            else
                w.OnFieldAttributesWriting.Bind<Log, &Log::Field>(&log);
        });
        EXPECT_EQ(log.entries, c.entries) << (c.before ? "before" : "attributes");
        // Written again with no handler bound, the text is the same, so a handler that just
        // listens does not alter the output.
        EXPECT_EQ(BlockXML(root, 1), xml);
    }
}

} // namespace
