#include "kelmardoc_TestSupport.h"

#include <KelmarDef_View.h>

#include <algorithm>
#include <random>

namespace KelmarDocTest {

using namespace KelmarDoc;
using Log = std::vector<std::string>;
using KelmarDef::BlockKey;

namespace {

std::string KeyText(const BlockPtrC& block)
{
    return block.IsNull() ? "(none)" : Text(block->GetKey().GetText());
}

// Generates the keys "<segment>    9000000<n>" one after another, or always `fixed`.
class GeneratingDocument : public Document
{
public:
    GeneratingDocument() : Document(false) {}
    BlockKey GenerateKey(const BlockDefPtrC& blockDef) const override
    {
        if (!fixed.IsEmpty())
            return fixed;
        return BlockKey(blockDef->GetSegmentID(), String::_Format(u"9%07d", ++m_nNext));
    }
    BlockKey fixed;

private:
    mutable int m_nNext = 0;
};

// A field whose own check fails.
class FailingField : public Field
{
public:
    FailingField() : Field(false) {}
    void Validate() override { Faulter::ThrowException(u"field says no"); }
};

// Answers a label and a default for every field.
class DefaultsDocument : public Document
{
public:
    DefaultsDocument() : Document(false) {}
    void GetFieldValues(const FieldPtrC&, unsigned long, StringArray& displayTexts, StringArray& defaults,
                        StringArray& values) const override
    {
        displayTexts.Add(String(u"Label"));
        defaults.Add(String(u"first default"));
        defaults.Add(String(u"second default"));
        values.Add(String(u"value"));
    }
};

// Root R (key 1, field A) with A (2) holding A1 (3) and A2 (4), and B (5).
struct Family
{
    Family()
    {
        R = document->GetRootBlock();
        R->SetChildFieldValue(u"KEY", u"1");
        R->SetChildFieldValue(u"A", u"a");
        A = AddBlock(R, u"FOND.SER", u"2");
        A1 = AddBlock(A, u"FOND.SER.FILE", u"3");
        A2 = AddBlock(A, u"FOND.SER.FILE", u"4");
        B = AddBlock(R, u"FOND.SER", u"5");
    }
    DocumentPtr document = NewDocument();
    BlockPtr R, A, A1, A2, B;
};

// The positions of the root field definitions of segment ARCH.
int DefinitionRank(const Field& field)
{
    static const std::vector<std::string> order = {"KEY", "A",  "B",    "C",     "T", "G",
                                                   "RT",  "S5", "DATE", "LEVEL", "P", "Status"};
    return static_cast<int>(std::find(order.begin(), order.end(), Text(field.GetTagID())) - order.begin());
}

} // namespace

TEST(BlockLookups, OnOneFixtureBlock)
{
    Family f;
    const BlockPtr& R = f.R;
    std::vector<FieldPtr> t;
    for (const char16_t* value : {u"same", u"same", u"t2"})
        t.push_back(R->CreateChildField(u"T", value));
    FieldPtr found;
    const FieldPtr group = R->GetChildField(u"G");
    group->CreateChildField(u"M", String(u"m"));
    BlockPtr block;

    struct Row
    {
        const char* what;
        bool actual;
        bool expected;
    };
    const Row before[] = {
        {"FindLastChildField gives repetition 2", R->FindLastChildField(u"T", found) && found == t[2], true},
        {"GetChildFieldCount(tag) is 3", R->GetChildFieldCount(u"T") == 3, true},
        {"HasSeveralChildFields", R->HasSeveralChildFields(u"T"), true},
        {"FindChildFieldByValue gives the first of two",
         R->FindChildFieldByValue(u"T", String(u"same"), found) && found == t[0], true},
        {"GetChildFieldValue of a missing tag is empty", R->GetChildFieldValue(u"C").IsEmpty(), true},
        {"... and adds nothing", R->ContainsChildField(u"C"), false},
        {"GetChildField adds the field", !R->GetChildField(u"C").IsNull() && R->ContainsChildField(u"C"),
         true},
        {"SetChildFieldValue_ with nothing creates nothing",
         (R->SetChildFieldValue_(u"B", String()), R->ContainsChildField(u"B")), false},
        {"FindChildField(create) of a member tag", R->FindChildField(u"M", found, true), false},
        {"FindField reaches a member one group down",
         R->FindField(u"M", found) && found->GetParent_() == group.Get(), true},
        {"FindChildBlock of a grandchild", R->FindChildBlock(f.A1->GetKey(), block), false},
        {"FindDescendantBlock of a grandchild",
         R->FindDescendantBlock(f.A1->GetKey(), block) && block == f.A1, true},
        {"FindChildBlock of the own key", R->FindChildBlock(R->GetKey(), block), false},
        {"FindDescendantBlock of the own key", R->FindDescendantBlock(R->GetKey(), block), false},
    };
    for (const Row& row : before)
        EXPECT_EQ(row.actual, row.expected) << row.what;

    t[1]->Detach();
    EXPECT_TRUE(R->FindChildField(FieldLocus(String(u"T"), 1), found));
    EXPECT_EQ(found, t[2]);
    EXPECT_EQ(R->GetChildFieldCount(u"T"), 2);
}

TEST(BlockNavigation, InDocumentOrderAmongPeersAndSiblings)
{
    Family f;
    std::vector<std::string> forward;
    for (BlockPtr b = f.R; !b.IsNull(); b = b->GetNextBlock())
        forward.push_back(KeyText(b));
    EXPECT_EQ(forward, (std::vector<std::string>{"ARCH    00000001", "ARCH    00000002", "ARCH    00000003",
                                                 "ARCH    00000004", "ARCH    00000005"}));
    std::vector<std::string> backward;
    for (BlockPtr b = f.B; !b.IsNull(); b = b->GetPrevBlock())
        backward.insert(backward.begin(), KeyText(b));
    EXPECT_EQ(backward, forward);

    EXPECT_EQ(f.A1->GetNextPeerBlock(), f.A2);
    EXPECT_TRUE(f.A2->GetNextPeerBlock().IsNull());
    EXPECT_EQ(f.A->GetNextPeerBlock(), f.B);
    EXPECT_EQ(f.A->GetNextSiblingBlock(), f.B);
    EXPECT_TRUE(f.A->GetPrevSiblingBlock().IsNull()); // R's fields stand before A
    EXPECT_EQ(Text(f.A2->GetFullBlockIndex()), "1.2");
    EXPECT_EQ(Text(f.B->GetFullBlockIndex()), "2");
    const BlockPtr B1 = AddBlock(f.B, u"FOND.SER.FILE", u"6");
    EXPECT_EQ(f.A2->GetNextPeerBlock(), B1);
    EXPECT_EQ(B1->GetPrevPeerBlock(), f.A2);

    EXPECT_EQ(f.R->GetBlockIndex(), 0);
    EXPECT_EQ(f.R->GetChildBlockIndex(), -1);
    EXPECT_EQ(Text(f.R->GetFullBlockIndex()), "");
    EXPECT_EQ(f.R->GetSiblingBlockCount(), 1);

    const DocumentPtr simple = NewDocument();
    const BlockPtr R = simple->GetRootBlock();
    R->SetChildFieldValue(u"KEY", u"1");
    AddBlock(R, u"FOND.SER", u"2");
    EXPECT_EQ(R->GetMaxBlockLevel(), 1);
    R->GetChildField(u"G")->CreateChildField(u"M", String(u"m"));
    EXPECT_EQ(R->GetMaxBlockLevel(), 0); // the deepest node is a member of R's group
}

TEST(BlockKeys, TheKeyTextFromSegmentAndValue)
{
    const DocumentPtr document = NewDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"KEY", u"1");
    const BlockPtr block = AddBlock(root, u"FOND.SER", u"12");
    EXPECT_EQ(KeyText(block), "ARCH    00000012");
    block->SetKey(BlockKey(String(u"ARCH    00000012")));
    EXPECT_EQ(Text(block->GetChildFieldValue(u"KEY")), "00000012");
    EXPECT_EQ(KeyText(block), "ARCH    00000012");

    block->SetChildFieldValue(u"KEY", u" 123456789ab ");
    EXPECT_EQ(KeyText(block), "ARCH    123456789ab");
    EXPECT_EQ(Text(block->GetKey().GetSuffix()), "9ab");
    const std::u16string longValue = u"1234567890123456789012345678901234567890ABCDE";
    block->SetChildFieldValue(u"KEY", String(longValue.c_str()));
    EXPECT_EQ(KeyText(block), "ARCH    1234567890123456789012345678901234567890");

    const BlockPtr keyless = AddBlock(root, u"FOND.SER", u"99");
    keyless->SetChildFieldValue(u"KEY", String());
    EXPECT_EQ(KeyText(keyless), "ARCH    00000000");
    BlockPtr found;
    EXPECT_FALSE(document->FindBlockByKey(keyless->GetKey(), found));
    EXPECT_FALSE(document->FindBlockByKeyFieldValue(String(), found));

    Family f;
    f.A2->Detach();
    vosk::ArrayT<String> keys;
    f.R->GetDescendantBlockKeys(keys);
    std::vector<std::string> listed;
    for (int i = 0; i < keys.Count(); ++i)
        listed.push_back(Text(keys[i]));
    EXPECT_EQ(listed, (std::vector<std::string>{"ARCH    00000002", "ARCH    00000003", "ARCH    00000005"}));
}

TEST(BlockKeys, AValueAtTheEdgesOfTheCodeFormat)
{
    const struct
    {
        const char16_t* value;
        const char* key;
    } cases[] = {
        {u"1 2", "ARCH    000001 2"},                 // a blank inside the number stays
        {u"1234 678 abc", "ARCH    1234 678abc"},     // the suffix loses its leading blank
        {u"1234567 9", "ARCH    012345679"},          // the number its trailing one
        {u"1234567890123456789012345678901234567890", // exactly 40: whole
         "ARCH    1234567890123456789012345678901234567890"},
        {u"123456789012345678901234567890123456789 X", // cut after 40, then trimmed
         "ARCH    123456789012345678901234567890123456789"},
    };
    const DocumentPtr document = NewDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"KEY", u"1");
    const BlockPtr block = AddBlock(root, u"FOND.SER", u"12");
    for (const auto& c : cases) {
        block->SetChildFieldValue(u"KEY", String(c.value));
        EXPECT_EQ(KeyText(block), c.key) << Text(String(c.value));
        BlockPtr found;
        EXPECT_TRUE(document->FindBlockByKey(block->GetKey(), found)) << c.key;
        EXPECT_EQ(found.Get(), block.Get());
    }
}

TEST(BlockKeys, ACollisionIsRegeneratedOrReported)
{
    const Holdwell::AutoPtr<GeneratingDocument> document(new GeneratingDocument);
    const BlockPtr root = document->CreateRootBlock(BlockDef(u"FOND"));
    root->SetChildFieldValue(u"KEY", u"1");
    const BlockPtr first = AddBlock(root, u"FOND.SER", u"7");
    const BlockPtr second = AddBlock(root, u"FOND.SER", u"7");
    EXPECT_EQ(KeyText(first), "ARCH    00000007");
    EXPECT_EQ(KeyText(second), "ARCH    90000001");
    EXPECT_EQ(Text(second->GetChildFieldValue(u"KEY")), "90000001");
    BlockPtr found;
    EXPECT_TRUE(document->FindBlockByKey(first->GetKey(), found) && found == first);
    EXPECT_TRUE(document->FindBlockByKey(second->GetKey(), found) && found == second);

    // A generator that answers a taken key each time.
    document->fixed = first->GetKey();
    const BlockPtr third = AddBlock(root, u"FOND.SER", nullptr);
    const std::string docKey = Text(document->GetKey().GetText());
    EXPECT_EQ(
        KelmarTest::RaisedText([&] { third->SetChildFieldValue(u"KEY", u"7"); }),
        "Document with key '" + docKey +
            "' already contains block with key 'ARCH    00000007'.\r\nAttempt to generate new block key has "
            "been failed by following reason:\r\nFailed to generate key for block with definition id='" +
            Text(third->GetBlockDefID()) +
            "'.\r\nBlock with key='ARCH    00000007' already exists in "
            "document with key='" +
            docKey + "'.\r\nPlease check your key ranges.");
    EXPECT_EQ(document->FindBlockByKey(first->GetKey(), found) ? found : BlockPtr(), first);

    // The base document generates no key: the colliding block keeps its value.
    Family f;
    const BlockPtr twin = AddBlock(f.R, u"FOND.SER", u"2");
    EXPECT_EQ(Text(twin->GetChildFieldValue(u"KEY")), "2");
    EXPECT_TRUE(f.document->FindBlockByKey(twin->GetKey(), found) && found == f.A);
}

TEST(BlockKeys, AKeyFieldArrivingWithATakenKeyIsRegeneratedInPlace)
{
    const Holdwell::AutoPtr<GeneratingDocument> document(new GeneratingDocument);
    const BlockPtr root = document->CreateRootBlock(BlockDef(u"FOND"));
    root->SetChildFieldValue(u"KEY", u"1");
    AddBlock(root, u"FOND.SER", u"7");
    const BlockPtr arriving = root->CreateChildBlock(BlockDef(u"FOND.SER"));
    arriving->CreateChildField(u"KEY", String(u"7")); // arrives with its value
    EXPECT_EQ(FieldPaths(arriving), std::vector<std::string>{"KEY"});
    EXPECT_EQ(Text(arriving->GetChildFieldValue(u"KEY")), "90000001");
    EXPECT_EQ(KeyText(arriving), "ARCH    90000001");
    EXPECT_EQ(arriving->GetKeyField(), arriving->GetChildField(0));
}

// The key tag is told from a field's tag by its ID where the two are different tag
// objects: another ID is never the key (its hash differs), the key's ID is, and a key
// field must carry the definition's own tag.
TEST(BlockKeys, AFieldOfAnotherTagObjectIsToldFromTheKeyByItsID)
{
    const DocumentPtr document = NewDocument();
    const BlockPtr root = document->GetRootBlock();
    const auto twinOf = [](const char16_t* id) {
        const KelmarDef::TagPtr tag = KelmarDef::CreateTag(false);
        tag->SetID(String(id));
        const KelmarDef::FieldDefPtr twin = KelmarDef::FieldDef::Create(false);
        twin->SetTag(tag);
        return KelmarDef::FieldDefPtrC(twin);
    };
    const BlockPtr block = root->CreateChildBlock(BlockDef(u"FOND.SER"));
    block->CreateChildField(twinOf(u"T"), String(u"title"));
    EXPECT_TRUE(block->GetKeyField().IsNull());
    EXPECT_NE(KelmarTest::RaisedText([&] {
                  block->CreateChildField(twinOf(u"KEY"), String(u"12"));
              }).find("pField->GetTag() == GetKeyFieldTag()"),
              std::string::npos);

    root->CreateChildField(twinOf(u"T"), String(u"title"));
    EXPECT_TRUE(document->GetKeyField().IsNull());
    EXPECT_NE(KelmarTest::RaisedText([&] {
                  root->CreateChildField(twinOf(u"KEY"), String(u"5"));
              }).find("pField->GetTag() == GetKeyFieldTag()"),
              std::string::npos);
}

// More blocks wait to be visited than the walks keep on the stack: 40 children of the
// root, the first with three of its own. The keys still come in pre-order, and the
// check still reaches the last block.
TEST(BlockKeys, AWideTreeIsWalkedInPreOrder)
{
    const DocumentPtr document = NewDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"KEY", u"1");
    std::vector<std::string> expected;
    BlockPtr last;
    for (int i = 0; i < 40; ++i) {
        const String key = String::_Format(u"%d", 100 + i * 10);
        last = AddBlock(root, u"FOND.SER", key.c_str());
        expected.push_back(KeyText(last));
        for (int k = 1; i == 0 && k <= 3; ++k) {
            const String inner = String::_Format(u"%d", 100 + k);
            expected.push_back(KeyText(AddBlock(last, u"FOND.SER.FILE", inner.c_str())));
        }
    }
    vosk::ArrayT<String> keys;
    root->GetDescendantBlockKeys(keys);
    std::vector<std::string> listed;
    for (int i = 0; i < keys.Count(); ++i)
        listed.push_back(Text(keys[i]));
    EXPECT_EQ(listed, expected);
    KelmarDoc::BlockKeyArray collected;
    document->CollectBlockKeys(collected);
    std::vector<std::string> all;
    for (int i = 0; i < collected.Count(); ++i)
        all.push_back(Text(collected[i].GetText()));
    expected.insert(expected.begin(), KeyText(root));
    EXPECT_EQ(all, expected);

    EXPECT_NO_THROW(root->Validate());
    const FieldPtr failing(new FailingField);
    failing->SetFieldDef(FieldDef(u"C"));
    last->AddField(failing);
    EXPECT_EQ(KelmarTest::RaisedText([&] { root->Validate(); }), "field says no");
}

TEST(BlockKeys, ValidationReportsTheEmptyKeyAndAFieldsError)
{
    const BlockPtr loose(new Block(BlockDef(u"FOND.SER"), false));
    EXPECT_EQ(KelmarTest::RaisedText([&] { loose->Validate(); }), "Invalid block. Block key is empty.");
    Family f;
    EXPECT_NO_THROW(f.R->Validate());
    const FieldPtr failing(new FailingField);
    failing->SetFieldDef(FieldDef(u"C"));
    f.A2->AddField(failing);
    EXPECT_EQ(KelmarTest::RaisedText([&] { f.R->Validate(); }), "field says no");
}

TEST(BlockContent, PlacesByDefinitionAndRaisesTheCreationErrors)
{
    const DocumentPtr document = NewDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"KEY", u"1");
    for (const char16_t* tag : {u"C", u"A", u"B", u"B"})
        root->CreateChildField(tag, String(tag));
    EXPECT_EQ(FieldPaths(root), (std::vector<std::string>{"KEY", "A", "B", "B", "C"}));
    const FieldPtr firstB = root->GetChildField(2);
    EXPECT_EQ(root->GetChildField(3)->GetPrevSibling(), DocNodePtr(firstB));

    for (int i = 0; i < 3; ++i)
        root->CreateChildField(u"T", String(u"t"));
    FieldPtr t2;
    ASSERT_TRUE(root->FindChildField(FieldLocus(String(u"T"), 2), t2));
    const FieldPtr afterT(new Field(false));
    afterT->SetFieldDef(FieldDef(u"T"));
    root->AddChild(afterT, t2->GetLocation(), false);
    EXPECT_EQ(afterT->GetRepeatedIndex(), 3);
    const FieldPtr afterA(new Field(false));
    afterA->SetFieldDef(FieldDef(u"T"));
    root->AddChild(afterA, root->GetChildField(u"A")->GetLocation(), false);
    EXPECT_EQ(afterA->GetRepeatedIndex(), 0);

    const BlockPtr bare(new Block(false));
    EXPECT_EQ(KelmarTest::RaisedText([&] { bare->CreateChildField(u"A", String()); }),
              "Could not create child field in block, because block is not linked to segment");
    EXPECT_EQ(
        KelmarTest::RaisedText([&] { root->CreateChildField(u"M", String()); }),
        "Could not create child field in block, because block's segment 'ARCH' does not contain root field "
        "definition with TagID='M'");
    const BlockPtr loose(new Block(BlockDef(u"FOND.SER"), false));
    EXPECT_EQ(KelmarTest::RaisedText([&] { loose->CreateChildField(u"A", String()); }),
              "Could not create child field in block, because block is not inside of document");

    // AddField looks the tag up at any depth: a member's tag passes its own check and
    // meets the block's rule for child fields; a tag the segment lacks does not.
    const FieldPtr member(new Field(false));
    member->SetFieldDef(FieldDef(u"G.M"));
    EXPECT_EQ(
        KelmarTest::RaisedText([&] { root->AddField(member); }),
        "Could not add field TagID='M' to block with Key='ARCH    00000001', because this block may not "
        "contain such fields.");
    const FieldPtr foreign(new Field(false));
    Holdwell::AutoPtrC<KelmarDef::FieldDef> otherA;
    ASSERT_TRUE(Definitions()->FindFieldDef(String(u"OTHER/A"), otherA));
    foreign->SetFieldDef(otherA);
    EXPECT_NO_THROW(root->AddField(foreign)); // A is a root tag of ARCH too
}

TEST(BlockContent, ViewsInheritanceRemovalAndDefinitions)
{
    Family f;
    f.R->CreateAllDefinedFields(KelmarDef::View::GetAllFieldsViewID(), true);
    EXPECT_TRUE(f.R->ContainsChildField(u"Status"));
    EXPECT_FALSE(f.A->ContainsChildField(u"Status"));
    EXPECT_TRUE(f.A->ContainsChildField(u"C"));

    // Inheritance: A1 takes R's T past A's hierarchical T, never a key field.
    Family g;
    g.R->CreateChildField(u"T", String(u"from R"));
    g.A->CreateChildField(u"T", String(u"from A"))->SetHierarchical(true);
    g.document->SetClearState();
    g.A1->CreateHierarchicalFields(false);
    FieldPtr copy;
    ASSERT_TRUE(g.A1->FindChildField(FieldLocus(String(u"T"), 0), copy));
    EXPECT_EQ(Text(copy->GetValue()), "from R");
    EXPECT_TRUE(copy->IsHierarchical());
    EXPECT_EQ(Text(g.A1->GetChildFieldValue(u"KEY")), "3");
    EXPECT_EQ(g.A1->GetChildFieldCount(u"KEY"), 1);
    EXPECT_EQ(Text(g.A1->GetChildFieldValue(u"A")), "a"); // R's A, inherited as well
    EXPECT_FALSE(g.document->IsDirty());

    // Removing empty fields keeps an empty paragraph; nothing removed, nothing told.
    Family h;
    h.A->GetChildField(u"P");
    h.A->GetChildField(u"B");
    Log log;
    Recorder changes(log);
    h.document->RegisterReceiver_Changed(&changes, true);
    h.A->RemoveEmptyFields(false);
    EXPECT_TRUE(h.A->ContainsChildField(u"P"));
    EXPECT_FALSE(h.A->ContainsChildField(u"B"));
    EXPECT_EQ(log, (Log{"CHANGED"}));
    log.clear();
    h.A->RemoveEmptyFields(false);
    EXPECT_TRUE(log.empty());

    EXPECT_FALSE(h.A1->CanContainChildBlock(h.A1));
    EXPECT_FALSE(h.A1->CanContainChildBlock(h.A));
    EXPECT_FALSE(h.A1->CanContainChildBlock(h.R));
    h.A->SetBlockDef(BlockDef(u"OTH"));
    EXPECT_TRUE(h.A->GetChildren().IsEmpty());
    EXPECT_EQ(Text(h.A->GetSegmentID()), "OTHER");
}

TEST(BlockContent, ADefinitionTheSubtreeCannotTakeChangesNothingOrEmptiesTheBlock)
{
    Family f;
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> fileDef = BlockDef(u"FOND.SER.FILE");
    const Holdwell::CoPtrC<KelmarDef::IBlockDef> seriesDef = f.A->GetBlockDef();
    EXPECT_FALSE(f.A->CanTransformToBlockDef(fileDef));
    EXPECT_EQ(KelmarTest::RaisedText([&] { f.A->TransformToBlockDef(fileDef); }),
              "Could not transform block with Key='ARCH    00000002' to block definition '" +
                  Text(fileDef->GetID()) +
                  "', because its descendant block with Key='ARCH    00000003' has no matching child block "
                  "definition.");
    EXPECT_EQ(f.A->GetBlockDef().Get(), seriesDef.Get());
    EXPECT_EQ(f.A->GetChildBlockCount(), 2);

    f.A->SetBlockDef(fileDef); // cannot transform: emptied, then the definition
    EXPECT_EQ(f.A->GetBlockDef().Get(), fileDef.Get());
    EXPECT_TRUE(f.A->GetChildren().IsEmpty());
    EXPECT_EQ(f.A1->GetParent_(), nullptr);

    f.B->SetBlockDef(fileDef); // a block without children takes it as it is
    EXPECT_EQ(f.B->GetBlockDef().Get(), fileDef.Get());
    EXPECT_EQ(Text(f.B->GetChildFieldValue(u"KEY")), "5");
}

TEST(BlockContent, DefaultValuesGoToTheNamedFieldsOnce)
{
    const Holdwell::AutoPtr<DefaultsDocument> document(new DefaultsDocument);
    const BlockPtr root = document->CreateRootBlock(BlockDef(u"FOND"));
    root->SetChildFieldValue(u"KEY", u"1");
    vosk::ArrayT<String> paths;
    for (const char16_t* path : {u"B", u"A", u"B"})
        paths.Add(String(path));
    root->InitializeFieldsWithDefaultValues(paths, 0x409);
    ASSERT_EQ(paths.Count(), 2);
    EXPECT_EQ(Text(paths[0]), "A");
    EXPECT_EQ(Text(paths[1]), "B");
    EXPECT_EQ(Text(root->GetChildFieldValue(u"A")), "first default");
    EXPECT_EQ(Text(root->GetChildFieldValue(u"B")), "first default");
}

TEST(BlockContent, RandomCreationAndRemovalKeepDefinitionOrderNumbersAndTables)
{
    std::mt19937 random(93);
    const Holdwell::AutoPtr<GeneratingDocument> document(new GeneratingDocument);
    const BlockPtr root = document->CreateRootBlock(BlockDef(u"FOND"));
    root->SetChildFieldValue(u"KEY", u"1");
    std::vector<BlockPtr> blocks = {root};
    for (int i = 0; i < 4; ++i)
        blocks.push_back(AddBlock(root, u"FOND.SER", String::_Format(u"%d", 10 + i).c_str()));
    const char16_t* const tags[] = {u"A", u"B", u"C", u"T", u"T", u"RT", u"S5", u"P", u"KEY"};
    for (int step = 0; step < 1500; ++step) {
        const BlockPtr& block = blocks[random() % blocks.size()];
        const char16_t* tag = tags[random() % std::size(tags)];
        const String value =
            random() % 4 == 0 ? String() : String::_Format(u"%d", static_cast<int>(random() % 20));
        switch (random() % 5) {
        case 0:
        case 1:
            if (tag != std::u16string_view(u"KEY") || !block->ContainsChildField(u"KEY"))
                block->CreateChildField(tag, value);
            break;
        case 2: {
            if (tag == std::u16string_view(u"KEY") && block->ContainsChildField(u"KEY"))
                break;
            const FieldPtr field(new Field(false));
            field->SetFieldDef(FieldDef(tag));
            field->SetValue(value);
            block->AddField(field);
            break;
        }
        case 3:
            if (block->GetChildFieldCount() > 0) {
                const FieldPtr field =
                    block->GetChildField(static_cast<int>(random() % block->GetChildFieldCount()));
                if (field->CompareTagID(String(u"KEY")) == 0 && block == root)
                    break;
                field->Detach();
            }
            break;
        default:
            block->RemoveEmptyFields(false);
            break;
        }
        for (const BlockPtr& b : blocks) {
            for (int i = 0; i < b->GetChildFieldCount(); ++i) {
                const FieldPtr field = b->GetChildField(i);
                if (i > 0) {
                    const FieldPtr prev = b->GetChildField(i - 1);
                    ASSERT_LE(DefinitionRank(*prev), DefinitionRank(*field)) << "step " << step;
                    const int expected = field->IsRepeated() && prev->CompareTagID(*field) == 0
                                             ? prev->GetRepeatedIndex() + 1
                                             : 0;
                    ASSERT_EQ(field->GetRepeatedIndex(), expected) << "step " << step;
                } else {
                    ASSERT_EQ(field->GetRepeatedIndex(), 0) << "step " << step;
                }
                // The locus table finds every field at its locus: a repetition is the
                // only one there, fields of a tag that is not repeated share index 0.
                FieldPtr atLocus;
                ASSERT_TRUE(b->FindChildField(field->GetLocus(), atLocus)) << "step " << step;
                ASSERT_EQ(atLocus->CompareLocus(*field), 0) << "step " << step;
                if (field->IsRepeated()) {
                    ASSERT_EQ(atLocus, field) << "step " << step;
                }
            }
            for (const char16_t* tag : tags) {
                ASSERT_FALSE(b->ContainsChildField(FieldLocus(String(tag), b->GetChildFieldCount())))
                    << "step " << step;
                // A look-up by the tag's text finds what one by its first locus finds.
                FieldPtr byLocus, byText;
                const bool atLocus = b->FindChildField(FieldLocus(String(tag), 0), byLocus);
                ASSERT_EQ(b->FindChildField(Field::LightString(tag), byText, false), atLocus)
                    << "step " << step;
                ASSERT_EQ(byText, byLocus) << "step " << step;
            }
            BlockPtr found;
            if (b->HasIndexedKey_()) {
                ASSERT_TRUE(document->FindBlockByKey(b->GetKey(), found)) << "step " << step;
                ASSERT_EQ(found, b) << "step " << step;
            }
        }
    }
}

// The document's key tables keep their first few blocks in place and move into a hash
// table past that: every count finds each block by key and by key-field value, a block
// that left and one that came back alike; the bucket of a block in place is the one
// the hash table gives it.
TEST(BlockKeys, TheKeyTablesFindEveryBlockWhileTheyGrowAndShrink)
{
    int firstBuckets = 0;
    ASSERT_TRUE(vosk::AdjustNumberOfBuckets_(1, 0, firstBuckets));
    EXPECT_EQ(firstBuckets, BlockTable_ByKey::kFirstBucketCount);
    int more = 0;
    EXPECT_FALSE(vosk::AdjustNumberOfBuckets_(BlockTable_ByKey::kInPlace, firstBuckets, more));

    for (const int count : {1, BlockTable_ByKey::kInPlace, BlockTable_ByKey::kInPlace + 1, 12}) {
        const DocumentPtr document = NewDocument();
        const BlockPtr root = document->GetRootBlock();
        root->SetChildFieldValue(u"KEY", u"1");
        std::vector<BlockPtr> blocks = {root};
        for (int i = 1; i < count; ++i)
            blocks.push_back(AddBlock(root, u"FOND.SER", String::_Format(u"%d", 10 + i).c_str()));
        const auto check = [&](const char* when, const std::vector<bool>& present) {
            for (size_t i = 0; i < blocks.size(); ++i) {
                BlockPtr byKey, byValue;
                const bool hasKey = document->FindBlockByKey(blocks[i]->GetKey(), byKey);
                const bool hasValue =
                    document->FindBlockByKeyFieldValue(blocks[i]->GetKeyFieldValue(), byValue);
                EXPECT_EQ(hasKey, present[i]) << count << " blocks, " << when << ", block " << i;
                EXPECT_EQ(hasValue, present[i]) << count << " blocks, " << when << ", block " << i;
                EXPECT_EQ(document->ContainsBlock(blocks[i]->GetKey()), present[i]) << count << ", " << when;
                if (present[i]) {
                    EXPECT_EQ(byKey, blocks[i]) << count << " blocks, " << when << ", block " << i;
                    EXPECT_EQ(byValue, blocks[i]) << count << " blocks, " << when << ", block " << i;
                }
            }
        };
        std::vector<bool> present(blocks.size(), true);
        check("all in", present);
        for (size_t i = 1; i < blocks.size(); i += 2) {
            blocks[i]->Detach();
            present[i] = false;
        }
        check("every other child out", present);
        for (size_t i = 1; i < blocks.size(); i += 2) {
            root->AddChild(blocks[i]);
            present[i] = true;
        }
        check("back in", present);
    }
}

} // namespace KelmarDocTest
