/*
 * Pastes XML fragments of blocks into a small document tree and checks the tree, the messages and
 * the returned block. The tests go through Paste, which sets up a new XMLBlockInsertReader, runs
 * it over one string and hands back its verdict, its result and its log. Where a test compares a
 * dump of the document, an unwanted change elsewhere in the tree fails it too. Table tests rebuild
 * the fixture for each row, except the table of failing pastes, which reuses one fixture because
 * no row may change it. A cut is a paste that also names a source block, which leaves its old
 * place.
 */
#include "kelmardoc_InsertSupport.h"

#include <kelmardoc_dynamicservices.h>
#include <kelmardoc_xmlblockinsertreader.h>

#include <Holdwell_ComObj.h>
#include <KelmarDef_SelectChildBlockDef.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace KelmarDocTest {
namespace {

using KelmarDoc::XMLBlockInsertReader;

// A series with a field of each kind and a file below it, as a copy would hold it.
const std::string kSeries =
    Fragment("kx:Block", "Type=\"FOND.SER\" FieldsCount=\"4\">"
                         "<kx:Field Type=\"KEY\" Value=\"9\"/>"
                         "<kx:Field Type=\"A\" Value=\"new\"/>"
                         "<kx:Field Type=\"T\" Value=\"t1\"/>"
                         "<kx:Field Type=\"T\" Value=\"t2\"/>"
                         "<kx:Block Type=\"FILE\"><kx:Field Type=\"KEY\" Value=\"10\"/>"
                         "<kx:Field Type=\"A\" Value=\"nf\"/></kx:Block>"
                         "</kx:Block>");

class BlockPaste : public InsertFixture
{
protected:
    // What one paste leaves behind. A failed paste is expected to have read false and, where the
    // tests look at it, a null result, so check read before using result.
    struct Result
    {
        bool read = false;
        BlockPtr result;
        ReadLog log;
    };
    // Names the block to move by keys alone, so the reader itself has to find the source. A
    // default Cut has an empty document key, which Paste takes as a plain copy.
    struct Cut
    {
        KelmarDef::DocKey document;
        KelmarDef::BlockKey block;
    };

    // Runs one paste with its own reader, so no setting or message carries over from an earlier
    // call. With createSubBlock the fragment becomes the last child of target; without it the
    // fragment takes the place of target. A null document stands for the fixture's fonds, and the
    // target may then still belong to another document, which is how the wrong-target error is
    // provoked.
    Result Paste(const std::string& xml, const BlockPtr& target, bool createSubBlock, const Cut& cut = {},
                 const KelmarDoc::DocumentPtr& document = {})
    {
        Result out;
        const Holdwell::AutoPtr<XMLBlockInsertReader> reader(new XMLBlockInsertReader(false));
        // Both handlers write into out.log. Since out is declared before the reader, the log is
        // still alive when the reader is destroyed.
        reader->OnError.Bind<ReadLog, &ReadLog::Error>(&out.log);
        reader->OnWarning.Bind<ReadLog, &ReadLog::Warning>(&out.log);
        reader->SetCreateSubBlock(createSubBlock);
        // The document key alone decides whether this is a cut; a block key without it is ignored.
        if (!cut.document.IsEmpty())
            reader->SetSourceDocument(cut.document, cut.block);
        reader->SetTargetDocument(document.IsNull() ? KelmarDoc::DocumentPtr(fonds) : document, target);
        reader->SetSession(Holdwell::AutoPtr<KelmarDoc::Session>(session));
        out.read =
            reader->ReadFromString(Textura::LightStringT<char>(xml.c_str(), static_cast<int>(xml.size())),
                                   Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(PasteDefinitions()));
        // Fetched after a failure as well, so that a test can demand that a failed paste returns
        // no block.
        out.result = reader->GetResult();
        return out;
    }
};

// The fonds after the placement of the fixture's SER at each position.
const char kTail[] = "dirty\n";

// The values 9 and 10 in the fragment's KEY fields do not survive: the new blocks get generated
// keys, the inner file 101 and the series around it 102, so a child is keyed before its parent.
// When the root is replaced it keeps key 1, and just the file needs a new one.
TEST_F(BlockPaste, PlacesTheBlockWhereThePositionAsks)
{
    const std::string file = Fragment("kx:Block", "Type=\"FOND.FILE\"><kx:Field Type=\"KEY\" Value=\"9\"/>"
                                                  "<kx:Field Type=\"A\" Value=\"nf\"/></kx:Block>");
    struct Row
    {
        const char* name;
        int target;
        bool createSubBlock;
        // Refers to kSeries or to file, which both outlive the table.
        const std::string& xml;
        std::string dump;
    };
    // Replacing merges rather than wipes. The root keeps B=keep, which the fragment does not
    // mention, while A changes from root to new. Block 3 keeps its file 5, and the pasted file 101
    // is placed after it. Siblings stay where they are in each row.
    const Row rows[] = {
        {"append as the last child", 1, true, kSeries,
         "FOND [1] KEY=1 A=root B=keep\n  FOND.SER [2] KEY=2 A=s2\n  FOND.SER [3] KEY=3 A=s3\n"
         "    FOND.FILE [5] KEY=5 A=f5\n  FOND.SER [4] KEY=4 A=s4\n"
         "  FOND.SER [00000102] KEY=00000102 A=new T=t1 T=t2\n    FOND.FILE [00000101] KEY=00000101 A=nf\n"},
        // The file below the new root takes the root's child definition of its segment.
        {"replace the root", 1, false, kSeries,
         "FOND [1] KEY=1 A=new B=keep T=t1 T=t2\n  FOND.SER [2] KEY=2 A=s2\n  FOND.SER [3] KEY=3 A=s3\n"
         "    FOND.FILE [5] KEY=5 A=f5\n  FOND.SER [4] KEY=4 A=s4\n  FOND.SER [00000101] KEY=00000101 "
         "A=nf\n"},
        {"replace the first child", 2, false, kSeries,
         "FOND [1] KEY=1 A=root B=keep\n  FOND.SER [00000102] KEY=00000102 A=new T=t1 T=t2\n"
         "    FOND.FILE [00000101] KEY=00000101 A=nf\n  FOND.SER [3] KEY=3 A=s3\n    FOND.FILE [5] KEY=5 "
         "A=f5\n"
         "  FOND.SER [4] KEY=4 A=s4\n"},
        {"replace a middle child", 3, false, kSeries,
         "FOND [1] KEY=1 A=root B=keep\n  FOND.SER [2] KEY=2 A=s2\n"
         "  FOND.SER [00000102] KEY=00000102 A=new T=t1 T=t2\n    FOND.FILE [5] KEY=5 A=f5\n"
         "    FOND.FILE [00000101] KEY=00000101 A=nf\n  FOND.SER [4] KEY=4 A=s4\n"},
        {"replace the last child", 4, false, kSeries,
         "FOND [1] KEY=1 A=root B=keep\n  FOND.SER [2] KEY=2 A=s2\n  FOND.SER [3] KEY=3 A=s3\n"
         "    FOND.FILE [5] KEY=5 A=f5\n  FOND.SER [00000102] KEY=00000102 A=new T=t1 T=t2\n"
         "    FOND.FILE [00000101] KEY=00000101 A=nf\n"},
        {"replace an only child", 5, false, file,
         "FOND [1] KEY=1 A=root B=keep\n  FOND.SER [2] KEY=2 A=s2\n  FOND.SER [3] KEY=3 A=s3\n"
         "    FOND.FILE [00000101] KEY=00000101 A=nf\n  FOND.SER [4] KEY=4 A=s4\n"},
    };
    for (const Row& row : rows) {
        // Each row expects 101 as its first new key and the untouched fixture around it, so the
        // previous row's paste has to be gone. Look up the target after this call, as the line
        // below does, or it would be a block of the old tree.
        Rebuild();
        const Result pasted = Paste(row.xml, Block(row.target), row.createSubBlock);
        EXPECT_TRUE(pasted.read) << row.name;
        // The streamed text is evaluated just when the check fails, and then there is at least one
        // error for front() to return.
        EXPECT_TRUE(pasted.log.errors.empty()) << row.name << ": " << pasted.log.errors.front();
        // The tail demands that the paste has marked the document as changed.
        EXPECT_EQ(Dump(fonds), row.dump + kTail) << row.name;
        // Must stop the test, because the next line dereferences the result.
        ASSERT_FALSE(pasted.result.IsNull()) << row.name;
        EXPECT_EQ(pasted.result->GetDocument_(), fonds.Get()) << row.name;
    }
}

// Replacing the root makes a new block object but not a new identity. Key 1, creator anna and
// owner carl stay, although the fragment states ben and dora, while its field A is taken.
TEST_F(BlockPaste, TheNewRootKeepsTheOldRootsKeyOwnerAndCreator)
{
    // Held across the paste so that the new root can be compared with the old one.
    const BlockPtr root = fonds->GetRootBlock();
    root->SetCreatorID(KelmarUser::UserID(String(u"anna")));
    root->SetOwnerID(KelmarUser::UserID(String(u"carl")), false);
    const Result pasted = Paste(Fragment("kx:Block", "Type=\"FOND.SER\" CreatorID=\"ben\" OwnerID=\"dora\">"
                                                     "<kx:Field Type=\"A\" Value=\"new\"/></kx:Block>"),
                                root, false);
    ASSERT_TRUE(pasted.read);
    const BlockPtr newRoot = fonds->GetRootBlock();
    EXPECT_EQ(newRoot.Get(), pasted.result.Get());
    EXPECT_NE(newRoot.Get(), root.Get());
    EXPECT_EQ(newRoot->GetKey(), Key(1));
    EXPECT_EQ(Text(newRoot->GetCreatorID().Get()), "anna");
    EXPECT_EQ(Text(newRoot->GetOwnerID().Get()), "carl");
    // The document key carries the root's number, so a newly generated root key would show here as
    // well.
    EXPECT_EQ(fonds->GetKey().GetText(), String(u"FOND    00000001"));
}

// Block 4 is a child of the root and moves below block 2. Unlike a copy, which would get 101, it
// keeps its key 4.
TEST_F(BlockPaste, ACutWithinTheDocumentMovesTheBlockWithItsKey)
{
    const std::string series4 = Fragment("kx:Block", "Type=\"FOND.SER\"><kx:Field Type=\"KEY\" Value=\"4\"/>"
                                                     "<kx:Field Type=\"A\" Value=\"s4\"/></kx:Block>");
    // Source and target document are the same, and the KEY value in the fragment matches the block
    // that is cut.
    const Result pasted = Paste(series4, Block(2), true, {fonds->GetKey(), Key(4)});
    ASSERT_TRUE(pasted.read) << pasted.log.errors.front();
    // Below a series the block takes the file definition, keyed by the same value.
    EXPECT_EQ(Dump(fonds),
              "FOND [1] KEY=1 A=root B=keep\n  FOND.SER [2] KEY=2 A=s2\n    FOND.FILE [4] KEY=4 A=s4\n"
              "  FOND.SER [3] KEY=3 A=s3\n    FOND.FILE [5] KEY=5 A=f5\ndirty\n");
    EXPECT_EQ(pasted.result->GetKey(), Key(4));
    // A move within the document asks for no new key, and the document lists none as created.
    // Either would mean that the block was treated as a copy.
    EXPECT_EQ(KeyCalls(), std::vector<std::string>{}) << KeyCalls().front();
    EXPECT_TRUE(fonds->GetCreatedBlockKeys().AtEnd());
}

// Key 8 was given out in the other document, and in the fonds the block gets the new key 101. The
// content still comes across, as A=s8 shows.
TEST_F(BlockPaste, ACutFromAnotherDocumentRemovesTheSourceThereUnsaved)
{
    const PersistentDocumentPtr other = NewFonds(7);
    Child(other->GetRootBlock(), u"SER", 8, u"s8");
    Pool(other);
    const std::string series8 = Fragment("kx:Block", "Type=\"FOND.SER\"><kx:Field Type=\"KEY\" Value=\"8\"/>"
                                                     "<kx:Field Type=\"A\" Value=\"s8\"/></kx:Block>");
    const Result pasted = Paste(series8, fonds->GetRootBlock(), true, {other->GetKey(), Key(8)});
    ASSERT_TRUE(pasted.read) << pasted.log.errors.front();
    // The other document has lost its series and is marked as changed, but the change stays in
    // memory: the next check finds that nothing was saved.
    EXPECT_EQ(Dump(other), "FOND [7] KEY=7\ndirty\n");
    EXPECT_TRUE(session->documents->savedEncodings.empty());
    EXPECT_EQ(Text(pasted.result->GetKeyFieldValue()), "00000101");
    EXPECT_EQ(Text(pasted.result->GetChildFieldValue(u"A")), "s8");
}

// Refuses the removal of one block from its document.
struct Refuser
{
    void CanRemove(KelmarDoc::Document*, bool& can, const KelmarDoc::BlockPtrC&,
                   const KelmarDoc::DocNodePtrC& child)
    {
        // The node is compared by address. The flag is only ever lowered, so the removal of
        // another node keeps the answer it came with; this is what lets the source leave before
        // the target refuses.
        if (child.Get() == refused)
            can = false;
    }
    const KelmarDoc::DocNode* refused = nullptr;
};

TEST_F(BlockPaste, ACutWhosePlacementFailsPutsTheSourceBack)
{
    // The source leaves first; then the target refuses to go, and both stay.
    Refuser refuser;
    // Block 2 is the target to be replaced, not the block that is cut. The cut of block 4 is
    // therefore allowed, and the failure comes at a point where there is something to undo.
    refuser.refused = Block(2).Get();
    fonds->OnCanRemoveBlockChild.Bind<Refuser, &Refuser::CanRemove>(&refuser);
    const std::string before = Dump(fonds);
    const std::string series4 = Fragment("kx:Block", "Type=\"FOND.SER\"><kx:Field Type=\"KEY\" Value=\"4\"/>"
                                                     "<kx:Field Type=\"A\" Value=\"s4\"/></kx:Block>");
    const Result pasted = Paste(series4, Block(2), false, {fonds->GetKey(), Key(4)});
    EXPECT_FALSE(pasted.read);
    EXPECT_EQ(pasted.log.errors, std::vector<std::string>{"Could not remove child node in block."});
    EXPECT_EQ(Dump(fonds), before);
    // The dump shows the block in its old position; this also checks its link back to the parent,
    // which taking it out and putting it back has to restore.
    EXPECT_EQ(Block(4)->GetParentBlock_(), fonds->GetRootBlock().Get());
    // The refuser is a local object while the fonds belongs to the fixture, so the binding must go
    // before the test returns. A later removal would otherwise call into a dead object.
    fonds->OnCanRemoveBlockChild.Clear();
}

// A receiver of every message of a document.
struct Listener
{
    // The document is given the addresses of two members, so a Listener has to stay where it was
    // built and must not be copied or moved.
    explicit Listener(const KelmarDoc::DocumentPtr& document) : changed(log), messages(log)
    {
        document->RegisterReceiver_Changed(&changed, true);
        document->RegisterReceiver_Messages(&messages, true);
    }
    // Has to stay the first member. Members are initialised in the order of their declaration, and
    // both recorders are built on this log.
    std::vector<std::string> log;
    Recorder changed;
    Recorder messages;
};

// Runs all failing pastes on the same two documents, so damage by one row would also show in the
// rows after it. Each row must give exactly one error, no result and unchanged dumps.
TEST_F(BlockPaste, AFailedPasteLeavesBothDocumentsAsTheyWere)
{
    const PersistentDocumentPtr other = NewFonds(7);
    Child(other->GetRootBlock(), u"SER", 8, u"s8");
    Pool(other);
    const auto block = [](const std::string& rest) { return Fragment("kx:Block", rest); };
    // Meant for target 5, which lies on level 3 below the fonds and series 3. The inner block
    // would be on level 4, above the maximum of 3 that the error names.
    const std::string kFileWithChild = block("Type=\"FOND.FILE\"><kx:Block Type=\"FILE\"/></kx:Block>");
    struct Row
    {
        const char* name;
        std::string xml;
        int target; // 0: a block of the other document
        bool createSubBlock;
        int cutKey; // 0: no cut
        std::string error;
    };
    // The rows fail at different stages: some at the target or the cut, others at a type or an
    // attribute, the rest at the structure of the XML. The kx:Title row reports a missing closing
    // tag, because where no permitted element follows the reader expects the block to end.
    const Row rows[] = {
        {"a cut pasted into itself", kSeries, 3, true, 3,
         "You can't copy block into itself or into descendant blocks."},
        {"a cut pasted below itself", kSeries, 5, true, 3,
         "You can't copy block into itself or into descendant blocks."},
        {"a target block of another document", kSeries, 0, true, 0,
         "Invalid target block.\r\nBlock with key=ARCH    00000008 not found in document."},
        {"a block below a definition without children", kFileWithChild, 5, false, 0,
         "Required document structure exceeds allowed nested level.\r\nDeepest BlockDefID: 'FOND.FILE'\r\n"
         "Maximal allowed level is: 3."},
        {"an unknown block type", block("Type=\"NOPE\"/>"), 1, true, 0, "Block type 'NOPE' is not defined."},
        {"an unknown tag", block("Type=\"FOND.SER\"><kx:Field Type=\"X\"/></kx:Block>"), 1, true, 0,
         "Tag 'X' is not defined."},
        {"a block without type", block("/>"), 1, true, 0, "Missing attribute 'Type' for element 'kx:Block'."},
        {"a link state that is no boolean",
         block("Type=\"FOND.SER\"><kx:Field Type=\"A\" BrokenLink=\"maybe\"/></kx:Block>"), 1, true, 0,
         "Attribute 'BrokenLink' of element 'kx:Field' may not have value 'maybe'."},
        {"an element the fragment may not hold", block("Type=\"FOND.SER\"><kx:Title/></kx:Block>"), 1, true,
         0, "Missing closing tag for element 'kx:Block'."},
        {"a wrapper around the block", Fragment("wrap", "><kx:Block Type=\"FOND.SER\"/></wrap>"), 1, true, 0,
         "Element 'wrap' cannot be pasted: an element 'kx:Block' is expected."},
        {"a second top-level block", kSeries + "<kx:Block Type=\"FOND.SER\"/>", 1, true, 0,
         "Extra content at the end of the document"},
    };
    const std::string fondsBefore = Dump(fonds);
    const std::string otherBefore = Dump(other);
    // Registered before the first paste, so that a message from a failing row is caught even if
    // its change was undone afterwards.
    Listener listener(fonds);
    for (const Row& row : rows) {
        const BlockPtr target = row.target == 0 ? Block(8, other) : Block(row.target);
        // Cuts take their source from the fonds. Key 0 gives a default Cut and so a copy.
        const Result pasted = Paste(row.xml, target, row.createSubBlock,
                                    row.cutKey ? Cut{fonds->GetKey(), Key(row.cutKey)} : Cut{});
        EXPECT_FALSE(pasted.read) << row.name;
        // Has to end the test on failure, since the next check reads the first entry.
        ASSERT_EQ(pasted.log.errors.size(), 1u) << row.name;
        // Looks for the text inside the message, which leaves room for details around it.
        EXPECT_NE(pasted.log.errors[0].find(row.error), std::string::npos)
            << row.name << ": " << pasted.log.errors[0];
        EXPECT_TRUE(pasted.result.IsNull()) << row.name;
        EXPECT_EQ(Dump(fonds), fondsBefore) << row.name;
        EXPECT_EQ(Dump(other), otherBefore) << row.name;
    }
    EXPECT_TRUE(listener.log.empty()) << listener.log.front();
    // The same document takes a paste afterwards, and announces it once.
    EXPECT_TRUE(Paste(kSeries, fonds->GetRootBlock(), true).read);
    // The paste adds two blocks and their fields, yet both receivers together log a single entry:
    // changes are held back and announced as one.
    EXPECT_EQ(listener.log, std::vector<std::string>{"CHANGED"});
    // Neither broadcaster holds anything back any more.
    listener.log.clear();
    // B held keep in the fixture, and the message carries this old value. Other messages may come
    // with it, so the entry is searched for in the log.
    fonds->GetRootBlock()->SetChildFieldValue(u"B", u"direct");
    EXPECT_NE(std::find(listener.log.begin(), listener.log.end(), "DOCUMENT_FIELD_VALUE_CHANGED keep"),
              listener.log.end());
}

TEST_F(BlockPaste, WarnedFieldsAndWhatLiesInDroppedElementsAreLeftOut)
{
    // Z is no field of the series' segment, A none of the group G; NOPE is defined
    // nowhere below a file, whose definition has no children.
    const Result pasted =
        Paste(Fragment("kx:Block",
                       "Type=\"FOND.SER\"><kx:Field Type=\"Z\" Value=\"z\"><kx:Field Type=\"M\"/></kx:Field>"
                       "<kx:Field Type=\"G\"><kx:Field Type=\"A\" Value=\"a\"/><kx:Field Type=\"M\" "
                       "Value=\"m\"/></kx:Field><kx:Block Type=\"FILE\"><kx:Block Type=\"NOPE\">"
                       "<kx:Field Type=\"A\" Value=\"lost\"/><kx:Block Type=\"FILE\"/></kx:Block>"
                       "</kx:Block></kx:Block>"),
              fonds->GetRootBlock(), true);
    ASSERT_TRUE(pasted.read) << pasted.log.errors.front();
    // There are two warnings and no more. The M inside the unknown Z goes with it unmentioned, and
    // so do the NOPE block and all it holds.
    EXPECT_EQ(
        pasted.log.warnings,
        (std::vector<std::string>{"Field definition with TagID='Z' is not found in segment 'ARCH'.",
                                  "Field definition with TagID='A' is not found in field definition with "
                                  "TagID='G'."}));
    EXPECT_EQ(Dump(pasted.result->GetDocument()),
              Dump(fonds)); // the same document
    // G survives with its one valid member M. The series has key 102 because the file below it
    // took 101 first.
    EXPECT_EQ(Text(FieldsText(pasted.result->GetChildFieldsIterator()).c_str()), "KEY=00000102 G(M=m)");
    ASSERT_EQ(pasted.result->GetChildBlockCount(), 1);
    // The NOPE block below the file is dropped without an error, whereas a FILE block below a file
    // makes the whole paste fail in the table of failing pastes.
    EXPECT_EQ(pasted.result->GetChildBlock(0)->GetChildBlockCount(), 0);
}

// Picks the last child definition of the parent and notes the parent's ID.
class LastChildPicker : public Holdwell::UnknownImplBase, public KelmarDef::ISelectChildBlockDef
{
public:
    // Each step overwrites out, so the last definition remains. For a parent without child
    // definitions out is left as it came, and the answer is still true.
    bool SelectChildBlockDef(Holdwell::CoPtrC<KelmarDef::IBlockDef> parent,
                             Holdwell::CoPtrC<KelmarDef::IBlockDef>& out) override
    {
        asked.push_back(Text(parent->GetID()));
        for (auto it = parent->GetChildBlockDefs(); !it.AtEnd(); it.Next())
            out = it.c_At();
        return true;
    }
    std::vector<std::string> asked;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDef::ISelectChildBlockDef>(iid, this, object))
            return S_OK;
        *object = nullptr;
        // COM requires a null pointer along with this code, so that the caller does not use a
        // stale one.
        return E_NOINTERFACE;
    }
};

// A type is first looked up among the definitions of its source, then mapped to what the target
// position allows. A LIB block thus becomes a FOND.NOTE below the fonds, and its child a
// FOND.SUBNOTE with key 101.
TEST_F(BlockPaste, BlockTypesAreMappedToTheDefinitionsThePositionAllows)
{
    // A library's block with a shelf and an unknown child, each with a field of both
    // segments.
    const auto library = [](const char* child) {
        return Fragment("kx:Block",
                        std::string("Type=\"LIB\"><kx:Field Type=\"SK\" Value=\"9\"/>"
                                    "<kx:Field Type=\"A\" Value=\"lib\"/><kx:Block Type=\"") +
                            child +
                            "\"><kx:Field Type=\"A\" Value=\"child\"/><kx:Field Type=\"T\" "
                            "Value=\"t\"/><kx:Field Type=\"Z\" Value=\"z\"/></kx:Block></kx:Block>");
    };
    struct Row
    {
        const char* name;
        std::string xml;
        bool picker;
        std::string pasted;
        std::vector<std::string> asked;
        std::vector<std::string> warnings;
    };
    // Shared by the three library rows. T is missing from the sub-note in all of them, but just
    // the SHELF row warns about it.
    const std::string kNotes =
        "  FOND.NOTE [00000102] SK=00000102 A=lib\n    FOND.SUBNOTE [00000101] SK=00000101 A=child Z=z\n";
    const Row rows[] = {
        {"a type qualified with the target's document definition",
         Fragment("kx:Block", "Type=\"SER\"><kx:Field Type=\"A\" Value=\"s\"/></kx:Block>"),
         false,
         "  FOND.SER [00000101] KEY=00000101 A=s\n",
         {},
         {}},
        // SHELF is LIB.SHELF among the library's children; the note takes the segment
        // SIDE below the fonds, the sub-note below the note.
        {"a nested type among the parent's children",
         library("SHELF"),
         false,
         kNotes,
         {},
         {"Field definition with TagID='T' is not found in segment 'SIDE'."}},
        // Unknown: the first child of LIB (SHELF), then fields of other segments vanish.
        {"an unknown nested type without a picker", library("NOPE"), false, kNotes, {}, {}},
        // The picker chooses BOX (segment ARCH) below LIB, then SUBNOTE below the note.
        {"an unknown nested type with a picker", library("NOPE"), true, kNotes, {"LIB", "FOND.NOTE"}, {}},
    };
    for (const Row& row : rows) {
        Rebuild();
        // Made for each row but registered only where the row asks for it. In the other rows its
        // list of questions has to stay empty.
        const Holdwell::CoPtr<Holdwell::UnknownImplT<LastChildPicker>> picker(
            new Holdwell::UnknownImplT<LastChildPicker>);
        // The cast selects the interface part of the object, which has to match the id it is
        // registered under.
        if (row.picker)
            session->environment->dynamicServices->RegisterService(
                uuidT<KelmarDef::ISelectChildBlockDef>::uuid(),
                Holdwell::CoPtr<IUnknown>(static_cast<KelmarDef::ISelectChildBlockDef*>(picker.Get()), true));
        const Result pasted = Paste(row.xml, fonds->GetRootBlock(), true);
        ASSERT_TRUE(pasted.read) << row.name << ": " << pasted.log.errors.front();
        EXPECT_EQ(pasted.log.warnings, row.warnings) << row.name;
        const std::string dump = Dump(fonds);
        const std::string fixture = "  FOND.SER [4] KEY=4 A=s4\n";
        // Block 4 is the fixture's last child of the root, so the text after its line is what was
        // pasted plus the closing line.
        EXPECT_EQ(dump.substr(dump.find(fixture) + fixture.size()), row.pasted + kTail) << row.name;
        EXPECT_EQ(picker->asked, row.asked) << row.name;
    }
}

// The replaced series has A=s2 and one empty T. The pasted A overwrites, x goes into the empty T
// and y makes a second one; without the reuse there would be three T fields. A replaced child gets
// the new key 101, unlike a replaced root.
TEST_F(BlockPaste, ARepeatableFieldFillsAnEmptyFirstRepetitionAndAnotherIsOverwritten)
{
    Block(2)->CreateChildField(u"T", String());
    const Result pasted = Paste(Fragment("kx:Block", "Type=\"FOND.SER\"><kx:Field Type=\"A\" Value=\"over\"/>"
                                                     "<kx:Field Type=\"T\" Value=\"x\"/><kx:Field Type=\"T\" "
                                                     "Value=\"y\"/></kx:Block>"),
                                Block(2), false);
    ASSERT_TRUE(pasted.read) << pasted.log.errors.front();
    EXPECT_EQ(FieldsText(pasted.result->GetChildFieldsIterator()), "KEY=00000101 A=over T=x T=y");
}

TEST_F(BlockPaste, FieldsCountIsAHintBoundedByTheSegment)
{
    // The count fits into a signed 32-bit integer, so it is read as a valid number. Taken
    // literally it would reserve room for two billion fields, though one follows.
    const Result pasted = Paste(Fragment("kx:Block", "Type=\"FOND.SER\" FieldsCount=\"2000000000\"><kx:Field "
                                                     "Type=\"A\" Value=\"a\"/></kx:Block>"),
                                fonds->GetRootBlock(), true);
    ASSERT_TRUE(pasted.read) << pasted.log.errors.front();
    EXPECT_EQ(Text(pasted.result->GetChildFieldValue(u"A")), "a");

    const BlockPtr empty = Block(2)->CreateChildBlock(Def(u"FOND.FILE"));
    // A negative count is a caller's mistake and raises an assertion instead of being ignored.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { empty->PreAllocateFields(-1); })),
              "nNewCount >= 0");
    empty->PreAllocateFields(3);
    empty->PreAllocateFields(1000); // an array exists: nothing more
    // Reserving room creates no fields, so the count stays 0 after both calls.
    EXPECT_EQ(empty->GetChildFieldCount(), 0);
}

} // namespace
} // namespace KelmarDocTest
