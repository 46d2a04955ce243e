/*
 * Compares the text that dumpDocNode and a reusable dumper write for document nodes with line
 * lists built from the live nodes, and runs checkDocument on documents in different states.
 * TreeLine and ListLine compose the expected lines from a block's address and key, while
 * SplitLines cuts the actual dump apart, so a test compares whole dumps at once. Failures are
 * observed as the text of the raised error, which Asserted narrows to the condition.
 */
#include "kelmardoc_TestSupport.h"

#include <kelmardoc_document_debug.h>

#include <cinttypes>
#include <cstdio>
#include <regex>

namespace KelmarDocTest {

using namespace KelmarDoc;
using Lines = std::vector<std::string>;

namespace {

// The address as the dump writes it: radix 16 behind "0x".
std::string Address(const DocNode* node)
{
    // PRIXPTR gives upper-case digits while the prefix stays lower-case, so the x is part of the
    // literal. A 64-bit address needs 2 + 16 characters and the terminator, well within 32.
    char text[32];
    std::snprintf(text, sizeof text, "0x%" PRIXPTR, reinterpret_cast<std::uintptr_t>(node));
    return text;
}

std::string Key(const BlockPtr& block)
{
    return Text(block->GetKey().GetText());
}

std::string TreeLine(int level, const BlockPtr& block)
{
    return std::string(2 * level, ' ') + "Block [" + Address(block.Get()) + "], key: " + Key(block);
}

std::string ListLine(const BlockPtr& block)
{
    return "Block: [" + Address(block.Get()) + "] " + Key(block);
}

// The lines of a dump, each of which must end in CR LF.
Lines SplitLines(const String& dump)
{
    const std::string text = Text(dump);
    Lines lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        // The missing ending is recorded as a test failure, and the lines cut so far are still
        // returned for the caller's comparison.
        if (end == std::string::npos) {
            ADD_FAILURE() << "unterminated line: " << text.substr(at);
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::string Asserted(const std::function<void()>& raise)
{
    return KelmarTest::AssertedCondition(KelmarTest::RaisedText(raise));
}

} // namespace

TEST(DocumentDump, ALoneRootBlockIsFourLines)
{
    const DocumentPtr document = NewDocument();
    const BlockPtr root = document->GetRootBlock();
    const Lines lines = SplitLines(KelmarDoc_Debug::dumpDocNode(DocNodePtrC(root)));
    EXPECT_EQ(lines, (Lines{"Document: " + Address(root.Get()), TreeLine(0, root), "Block", ListLine(root)}));
    // The pattern checks the format independently of Address, which would otherwise only confirm
    // itself. regex_match must cover the whole line, so trailing text fails too.
    const std::regex hex("Document: 0x[0-9A-F]+");
    EXPECT_TRUE(std::regex_match(lines.at(0), hex)) << lines.at(0);
}

TEST(DocumentDump, NestedBlocksIndentByTwoAndAreListedInDocumentOrder)
{
    const DocumentPtr document = NewDocument();
    const BlockPtr R = document->GetRootBlock();
    const BlockPtr A = AddBlock(R, u"FOND.SER", u"A");
    const BlockPtr A1 = AddBlock(A, u"FOND.SER.FILE", u"A1");
    const BlockPtr B = AddBlock(R, u"FOND.SER", u"B");
    R->SetChildFieldValue(u"A", u"fields write nothing");

    // A block opens with its address and key and closes with a bare "Block" at the same indent,
    // after its children: A1 closes at four spaces before A closes at two. The flat list without
    // indent follows the whole tree, parents ahead of their children.
    const Lines expected = {
        "Document: " + Address(R.Get()),
        TreeLine(0, R),
        TreeLine(1, A),
        TreeLine(2, A1),
        "    Block",
        "  Block",
        TreeLine(1, B),
        "  Block",
        "Block",
        ListLine(R),
        ListLine(A),
        ListLine(A1),
        ListLine(B),
    };
    EXPECT_EQ(SplitLines(KelmarDoc_Debug::dumpDocNode(DocNodePtrC(R))), expected);
    EXPECT_NE(Key(A1), Key(A));
}

TEST(DocumentDump, ADumperKeepsWhatItWroteAlsoBeforeAnError)
{
    const DocumentPtr document = NewDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"A", u"a");
    const FieldPtr field = root->GetChildField(u"A");
    const Holdwell::CoPtr<KelmarDoc_Debug::IDocNodeDumper> dumper = KelmarDoc_Debug::create_DocNodeDumper();

    // A field raises after its "Document:" line has been written, and that line stays in the
    // dumper. This is why the expected text below begins with the field's address.
    EXPECT_NE(
        KelmarTest::RaisedText([&] { dumper->Dump(DocNodePtrC(field)); }).find("Attempt to dereference"),
        std::string::npos);
    const Lines one = {"Document: " + Address(root.Get()), TreeLine(0, root), "Block", ListLine(root)};
    Lines both = {"Document: " + Address(field.Get())};
    both.insert(both.end(), one.begin(), one.end());
    EXPECT_EQ(SplitLines(dumper->Dump(DocNodePtrC(root))), both);
    // The dumper appends, so the second dump of the root returns 1 + 4 + 4 = 9 lines.
    both.insert(both.end(), one.begin(), one.end());
    EXPECT_EQ(SplitLines(dumper->Dump(DocNodePtrC(root))), both);
    // The free function starts afresh each time.
    EXPECT_EQ(SplitLines(KelmarDoc_Debug::dumpDocNode(DocNodePtrC(root))), one);

    EXPECT_EQ(Asserted([] { KelmarDoc_Debug::dumpDocNode(DocNodePtrC()); }), "!node.IsEmpty()");
    // Starts as a non-null value that is not dereferenced, so the check below proves that a
    // refused query resets the output pointer.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(dumper->QueryInterface(uuidT<KelmarDoc_Debug::IDocumentChecker>::uuid(), &other),
              E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

TEST(DocumentCheck, PassesOnDocumentsBuiltClonedAndEditedAndFailsWithoutRoot)
{
    const DocumentPtr document = NewDocument();
    const BlockPtr R = document->GetRootBlock();
    // The key field is needed further down: MoveDocumentContentFrom raises an error if its source
    // has none.
    R->SetChildFieldValue(u"KEY", u"1");
    const BlockPtr A = AddBlock(R, u"FOND.SER", u"A");
    AddBlock(A, u"FOND.SER.FILE", u"A1")->SetChildFieldValue(u"B", u"b");
    AddBlock(R, u"FOND.SER", u"B");
    KelmarDoc_Debug::checkDocument(document);

    const DocumentPtr clone(new Document(false));
    R->CreateClone(clone, IDocumentContentFilterPtrC());
    clone->GetRootBlock()->RemoveChildNode(DocNodePtr(clone->GetBlock(1)));
    AddBlock(clone->GetRootBlock(), u"FOND.SER", u"C")->SetChildFieldValue(u"A", u"c");
    KelmarDoc_Debug::checkDocument(clone);

    const DocumentPtr moved = NewDocument();
    moved->GetRootBlock()->SetChildFieldValue(u"KEY", u"9");
    moved->MoveDocumentContentFrom(document.Get());
    KelmarDoc_Debug::checkDocument(moved);

    // The move above took the root block out of this document, so the same call that passed
    // earlier now fails on the missing block.
    EXPECT_EQ(Asserted([&] { KelmarDoc_Debug::checkDocument(document); }), "!block.IsEmpty()");
    // Compares the complete text, including the source name and number the assertion carries, so
    // this expectation depends on more than the condition.
    EXPECT_EQ(KelmarTest::RaisedText([] { KelmarDoc_Debug::checkDocument(DocumentPtrC()); }),
              KelmarTest::AssertionText("!doc.IsEmpty()", "source\\kelmardoc_document_debug", 114));
}

} // namespace KelmarDocTest
