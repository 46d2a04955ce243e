/*
 * Copies and cuts nodes of the fixture's document, then reads the clipboard back both through
 * DocClipboard and format by format. Up to three pieces travel side by side: the XML text, a title
 * and, for a cut block or field, a record of where the source stood. The helpers open the
 * clipboard just for their own call, so DocClipboard always starts with it closed by them. The
 * last test hands text and cut record to the insert readers and compares a dump of the resulting
 * document.
 */
#include "kelmardoc_InsertSupport.h"

#include <kelmardoc_docclipboard.h>
#include <kelmardoc_xmlblockinsertreader.h>
#include <kelmardoc_xmlfieldinsertreader.h>

#include <Paneler_WinClipboard.h>

#include <kelmar/testing/ResourceLanguage.h>

#include <platform/clipboard_testing.h>

#include <gtest/gtest.h>

#include <map>

namespace KelmarDocTest {
namespace {

using KelmarDoc::DocClipboard;
using CutInfo = KelmarDoc::DocClipboard::CutInfo;
using KelmarDoc::BlockPtrC;

// The formats on the clipboard by name, in order, and their texts.
std::vector<std::string> Formats()
{
    // A format missing from this map is listed by its number, so an unexpected one shows up in a
    // failed comparison instead of being passed over.
    const std::map<UINT, std::string> names = {
        {platform::CF_UNICODETEXT, "text"},
        {platform::RegisterClipboardFormatA("KelmarDoc_SourceTitle"), "title"},
        {CutInfo::GetClipboardFormat(), "cut"},
    };
    std::vector<std::string> found;
    const Paneler::WinClipboard open;
    // Enumeration needs the clipboard open, hence the local above. Passing 0 asks for the first
    // format, passing a format asks for the one after it, and 0 as the answer ends the list.
    for (UINT format = platform::EnumClipboardFormats(0); format != 0;
         format = platform::EnumClipboardFormats(format))
        found.push_back(names.count(format) ? names.at(format) : std::to_string(format));
    return found;
}

// A format that is absent reads as an empty string here, so callers cannot tell it from empty
// content; the tests use Formats() for that.
std::string Content(UINT format)
{
    String text;
    const Paneler::WinClipboard clipboard;
    clipboard.GetContent(format, text);
    return Text(text);
}

std::string CutText()
{
    return Content(CutInfo::GetClipboardFormat());
}

// Gives the clipboard content that did not come from DocClipboard, a known state to compare with
// after a call that must leave it alone.
void PutText(const char16_t* text)
{
    Paneler::WinClipboard clipboard;
    clipboard.SetText(Textura::LightStringT<char16_t>(text));
}

class ClipboardTest : public InsertFixture
{
protected:
    // Block 3 gets a group G with a nested field M, which the tests cut as a repeated group.
    // Clearing the state afterwards keeps this preparation from counting as a change to the
    // document.
    ClipboardTest()
    {
        Block(3)->CreateChildField(u"G", u"g3")->CreateChildField(u"M", u"m3");
        fonds->SetClearState();
    }
    // A missing tag is reported but does not stop the test: ASSERT_TRUE would need a function
    // returning void.
    FieldPtr Field(int block, const char16_t* tag)
    {
        FieldPtr field;
        EXPECT_TRUE(Block(block)->FindChildField(tag, field, false));
        return field;
    }

    // As a member it outlives the DocClipboard objects, which are locals of the test bodies.
    platform::TemporaryClipboard clipboard_;
};

TEST_F(ClipboardTest, CopyAndCutPutTextTitleAndCutInfo)
{
    DocClipboard clipboard;
    struct Row
    {
        const char* name;
        std::function<bool()> put;
        bool result;
        std::vector<std::string> formats;
        std::string title, cut;
        KelmarDoc::ClipboardContentType kind;
    };
    // A cut record reads document key, block key and field path, split by ";". Block 2 leaves the
    // path empty; field A of block 3 repeats the block key in its path, "ARCH    00000003/A"; the
    // group adds an index, "G[0]". A cut document leaves no record, just as a copy does. The
    // lambdas run in the loop below, not while the table is built.
    const Row rows[] = {
        {"an empty pointer",
         [&] { return clipboard.Copy(BlockPtrC()); },
         false,
         {"text"},
         "",
         "",
         KelmarDoc::cctNone},
        {"an empty node",
         [&] { return clipboard.Copy(KelmarDoc::DocNodePtrC()); },
         false,
         {"text"},
         "",
         "",
         KelmarDoc::cctNone},
        {"a copied block",
         [&] { return clipboard.Copy(BlockPtrC(Block(2))); },
         true,
         {"text", "title"},
         "Block",
         "",
         KelmarDoc::cctBlock},
        {"a block as a node",
         [&] { return clipboard.Copy(KelmarDoc::DocNodePtrC(Block(2))); },
         true,
         {"text", "title"},
         "Block",
         "",
         KelmarDoc::cctBlock},
        {"a cut block",
         [&] { return clipboard.Cut(BlockPtrC(Block(2))); },
         true,
         {"text", "title", "cut"},
         "Block",
         "FOND    00000001;ARCH    00000002;",
         KelmarDoc::cctBlock},
        {"a cut field",
         [&] { return clipboard.Cut(KelmarDoc::FieldPtrC(Field(3, u"A"))); },
         true,
         {"text", "title", "cut"},
         "Field",
         "FOND    00000001;ARCH    00000003;ARCH    00000003/A",
         KelmarDoc::cctField},
        {"a cut repeated group",
         [&] { return clipboard.Cut(KelmarDoc::FieldPtrC(Field(3, u"G"))); },
         true,
         {"text", "title", "cut"},
         "Repeated group",
         "FOND    00000001;ARCH    00000003;ARCH    00000003/G[0]",
         KelmarDoc::cctField},
        {"a cut document",
         [&] { return clipboard.Cut(KelmarDoc::DocumentPtrC(fonds)); },
         true,
         {"text", "title"},
         "Document",
         "",
         KelmarDoc::cctDocumentSet},
    };
    for (const Row& row : rows) {
        // A marker that the rows returning false must leave in place; the else branch below looks
        // for it.
        PutText(u"before");
        EXPECT_EQ(row.put(), row.result) << row.name;
        EXPECT_EQ(Formats(), row.formats) << row.name;
        EXPECT_EQ(Text(clipboard.GetTitle()), row.title) << row.name;
        EXPECT_EQ(CutText(), row.cut) << row.name;
        String text;
        // Starts with a value the first two rows do not expect, so GetData has to write cctNone
        // itself.
        KelmarDoc::ClipboardContentType kind = KelmarDoc::cctBlock;
        CutInfo cut;
        ASSERT_TRUE(clipboard.GetData(text, kind, cut)) << row.name;
        EXPECT_EQ(kind, row.kind) << row.name;
        // An absent record still prints its two separators, ";;", although the clipboard format
        // itself is missing and CutText() gives "".
        EXPECT_EQ(Text(cut.ToString()), row.cut.empty() ? ";;" : row.cut) << row.name;
        if (row.result) {
            // Searching backwards from position 0 can match only at the very start, so 0 means
            // that the text begins with the declaration.
            EXPECT_EQ(Text(text).rfind("<?xml version=\"1.0\" encoding=\"UTF-16\"?>", 0), 0u) << row.name;
            EXPECT_TRUE(Text(text).find(PasteNamespace()) != std::string::npos) << row.name;
        } else {
            EXPECT_EQ(Text(text), "before") << row.name;
        }
    }
    // The document stands in a set with its content information.
    ASSERT_TRUE(clipboard.Copy(KelmarDoc::DocumentPtrC(fonds)));
    const std::string document = Content(platform::CF_UNICODETEXT);
    EXPECT_NE(document.find("<kx:ContentInfo>"), std::string::npos);
    EXPECT_NE(document.find("<kx:Document "), std::string::npos);
}

TEST_F(ClipboardTest, CutInfoTextForms)
{
    const CutInfo full(KelmarDef::DocKey(String(u"FOND    00000001")), Key(3), String(u"ARCH    00000003/A"));
    CutInfo read;
    ASSERT_TRUE(read.CopyFromString(full.ToString()));
    EXPECT_EQ(read.ToString(), full.ToString());
    // The length counts the separators too: an empty record is ";;", hence 2 below.
    EXPECT_EQ(full.GetEffectiveLength(), full.ToString().Length());
    EXPECT_EQ(CutInfo().GetEffectiveLength(), 2);
    EXPECT_TRUE(CutInfo().IsEmpty());

    struct Row
    {
        const char16_t* text;
        std::string doc, block, path;
    };
    // Spaces before a part are dropped, and parts that are not given stay empty. Only the first
    // two ";" separate.
    const Row rows[] = {
        {u"  FOND    00000001; ARCH    00000003;  K/A", "FOND    00000001", "ARCH    00000003", "K/A"},
        {u"FOND    00000001", "FOND    00000001", "", ""},
        // The path runs to the end: a ";" inside it stays.
        {u"FOND    00000001;ARCH    00000003;K/A;B", "FOND    00000001", "ARCH    00000003", "K/A;B"},
    };
    for (const Row& row : rows) {
        CutInfo cut;
        ASSERT_TRUE(cut.CopyFromString(String(row.text))) << Text(String(row.text));
        EXPECT_EQ(Text(cut.GetDocKey().GetText()), row.doc) << Text(String(row.text));
        EXPECT_EQ(Text(cut.GetBlockKey().GetText()), row.block) << Text(String(row.text));
        EXPECT_EQ(Text(cut.GetFieldPath()), row.path) << Text(String(row.text));
    }
    CutInfo kept = full;
    // Empty input is refused, and the target keeps its former value instead of being half
    // overwritten.
    EXPECT_FALSE(kept.CopyFromString(String()));
    EXPECT_EQ(kept.ToString(), full.ToString());
}

TEST_F(ClipboardTest, GetDataAndDropCutInfo)
{
    DocClipboard clipboard;
    PutText(u"not XML");
    String text;
    KelmarDoc::ClipboardContentType kind = KelmarDoc::cctBlock;
    // Filled beforehand, like the kind above, so the checks show that GetData resets both when the
    // text is not XML and has no cut record.
    CutInfo cut(KelmarDef::DocKey(String(u"FOND    00000009")), Key(9), String());
    ASSERT_TRUE(clipboard.GetData(text, kind, cut));
    EXPECT_EQ(Text(text), "not XML");
    EXPECT_EQ(kind, KelmarDoc::cctNone);
    EXPECT_TRUE(cut.IsEmpty());
    // With no cut record to drop the answer is false, and the text is left as it is.
    EXPECT_FALSE(clipboard.DropCutInfo());
    EXPECT_EQ(Formats(), std::vector<std::string>{"text"});

    // Dropping removes just the record: the XML text and the title must survive, since a later
    // paste still needs the text.
    ASSERT_TRUE(clipboard.Cut(BlockPtrC(Block(2))));
    const std::string written = Content(platform::CF_UNICODETEXT);
    EXPECT_TRUE(clipboard.DropCutInfo());
    EXPECT_EQ(Formats(), (std::vector<std::string>{"text", "title"}));
    EXPECT_EQ(Content(platform::CF_UNICODETEXT), written);
    EXPECT_EQ(Text(clipboard.GetTitle()), "Block");

    // The temporary closes the clipboard again at the end of this statement, before GetData needs
    // it. With nothing there, GetData returns false, unlike for plain text.
    Paneler::WinClipboard().Empty();
    EXPECT_FALSE(clipboard.GetData(text, kind, cut));
}

TEST_F(ClipboardTest, FailuresLeaveTheClipboardAsItWas)
{
    DocClipboard clipboard;
    PutText(u"before");
    {
        // Bound to this block, so the clipboard is released before the checks below open it. A
        // held clipboard makes Cut raise, not return false.
        const platform::ClipboardHeldElsewhere held;
        EXPECT_NE(
            KelmarTest::RaisedText([&] { clipboard.Cut(BlockPtrC(Block(2))); }).find("Access is denied"),
            std::string::npos);
    }
    EXPECT_EQ(Formats(), std::vector<std::string>{"text"});
    EXPECT_EQ(Content(platform::CF_UNICODETEXT), "before");
    // A block outside any document cannot be written.
    const BlockPtr detached(new KelmarDoc::Block(Def(u"FOND.SER"), false));
    // The old text is still there afterwards, so the XML has to be written successfully before the
    // clipboard content is replaced.
    EXPECT_FALSE(KelmarTest::RaisedText([&] { clipboard.Copy(BlockPtrC(detached)); }).empty());
    EXPECT_EQ(Content(platform::CF_UNICODETEXT), "before");

    // One DocClipboard serves both passes, so a title kept from the English pass would fail the
    // German one. "Block" is the same in both languages; the other three titles show the switch.
    for (const bool german : {false, true}) {
        platform::TemporaryRegistry registry;
        KelmarTest::SetResourceLanguage(german ? u"DEU" : u"ENU");
        std::vector<std::string> titles;
        ASSERT_TRUE(clipboard.Copy(KelmarDoc::DocumentPtrC(fonds)));
        titles.push_back(Text(clipboard.GetTitle()));
        ASSERT_TRUE(clipboard.Copy(BlockPtrC(Block(2))));
        titles.push_back(Text(clipboard.GetTitle()));
        ASSERT_TRUE(clipboard.Copy(KelmarDoc::FieldPtrC(Field(3, u"A"))));
        titles.push_back(Text(clipboard.GetTitle()));
        ASSERT_TRUE(clipboard.Copy(KelmarDoc::FieldPtrC(Field(3, u"G"))));
        titles.push_back(Text(clipboard.GetTitle()));
        const std::vector<std::string> expected =
            german ? std::vector<std::string>{"Dokument", "Block", "Feld", "Wiederholte Gruppe"}
                   : std::vector<std::string>{"Document", "Block", "Field", "Repeated group"};
        EXPECT_EQ(titles, expected);
    }
}

TEST_F(ClipboardTest, APasteOfACutMovesTheSourceOnceAndThenCopies)
{
    DocClipboard clipboard;
    // One whole paste: read the clipboard, choose the reader by kind, name the source if there was
    // a cut, then read the XML into the target block.
    const auto paste = [&](const BlockPtr& target) {
        String text;
        KelmarDoc::ClipboardContentType kind = KelmarDoc::cctNone;
        CutInfo cut;
        EXPECT_TRUE(clipboard.GetData(text, kind, cut));
        bool pasted = false;
        if (kind == KelmarDoc::cctBlock) {
            const Holdwell::AutoPtr<KelmarDoc::XMLBlockInsertReader> reader(
                new KelmarDoc::XMLBlockInsertReader(false));
            // Naming a source is what turns the insertion into a move; without it the reader
            // inserts a copy.
            if (!cut.IsEmpty())
                reader->SetSourceDocument(cut.GetDocKey(), cut.GetBlockKey());
            reader->SetTargetDocument(KelmarDoc::DocumentPtr(fonds), target);
            reader->SetSession(Holdwell::AutoPtr<KelmarDoc::Session>(session));
            pasted = reader->ReadFromString(Textura::LightStringT<char16_t>(text),
                                            Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(PasteDefinitions()));
        } else {
            const Holdwell::AutoPtr<KelmarDoc::XMLFieldInsertReader> reader(
                new KelmarDoc::XMLFieldInsertReader(false));
            // The field reader takes the path in place of the block key, as the path already
            // begins with that key.
            if (!cut.IsEmpty())
                reader->SetSourceDocument(cut.GetDocKey(), cut.GetFieldPath());
            reader->SetTargetDocument(KelmarDoc::DocumentPtr(fonds), target);
            reader->SetSession(Holdwell::AutoPtr<KelmarDoc::Session>(session));
            pasted = reader->ReadFromString(Textura::LightStringT<char16_t>(text),
                                            Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(PasteDefinitions()));
        }
        // Dropped only after a successful paste, so a failed one can be repeated as a move. Left
        // in place, the record would make the next paste look again for a source that has already
        // moved.
        if (pasted && !cut.IsEmpty())
            clipboard.DropCutInfo();
        return pasted;
    };
    // The first paste puts block 4 itself under block 2, with key 4 kept. The second finds no
    // record and adds a copy with the new key 00000101.
    ASSERT_TRUE(clipboard.Cut(BlockPtrC(Block(4))));
    ASSERT_TRUE(paste(Block(2)));
    ASSERT_TRUE(paste(Block(2)));
    // The same with a field: block 3 loses A to block 2, then block 5 receives a copy, so both end
    // with A=s3 and block 3 keeps only G.
    ASSERT_TRUE(clipboard.Cut(KelmarDoc::FieldPtrC(Field(3, u"A"))));
    ASSERT_TRUE(paste(Block(2)));
    ASSERT_TRUE(paste(Block(5)));
    EXPECT_EQ(Dump(fonds),
              "FOND [1] KEY=1 A=root B=keep\n  FOND.SER [2] KEY=2 A=s3\n    FOND.FILE [4] KEY=4 A=s4\n"
              "    FOND.FILE [00000101] KEY=00000101 A=s4\n  FOND.SER [3] KEY=3 G=g3(M=m3)\n"
              "    FOND.FILE [5] KEY=5 A=s3\ndirty\n");
}

} // namespace
} // namespace KelmarDocTest
