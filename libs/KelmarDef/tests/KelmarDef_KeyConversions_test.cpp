#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_Keys.h>
#include <KelmarDef_Segment.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

using namespace KelmarDef;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using KelmarTest::Wide;

namespace {

using String = Textura::StringT<char16_t>;

// A set holding the document definition Fonds, whose root block definition Fonds
// holds the segment FONDSSEG.
struct Fixture
{
    DefinitionSetPtr set = CreateDefinitionSet(true);
    Holdwell::CoPtr<IDocumentDef> doc = CreateDocumentDef(true);
    Holdwell::CoPtr<IBlockDef> block = CreateBlockDef(true);

    Fixture()
    {
        SegmentPtr segment = CreateSegment(true);
        segment->SetID(String(u"FONDSSEG"));
        block->SetID(String(u"Fonds"));
        block->SetSegment(segment);
        doc->SetRootBlockDef(block);
        doc->SetDefinitionSet(set.Get());
    }
    ~Fixture() { doc->SetDefinitionSet(nullptr); }
};

TEST(KeyConversions, ExchangeOnlyTheType)
{
    Fixture f;
    // The document type is found ignoring case; number and suffix stay.
    const DocKey key(u"FONDS", u"00000042X1");
    const BlockKey root = DocKeyToRootBlockKey(key, f.set);
    EXPECT_EQ(u"FONDSSEG00000042X1", Wide(root.GetText()));
    EXPECT_EQ(u"Fonds   00000042X1", Wide(RootBlockKeyToDocKey(root, f.doc).GetText()));
    const DocKey exact(u"Fonds", u"7");
    EXPECT_TRUE(exact == RootBlockKeyToDocKey(DocKeyToRootBlockKey(exact, f.set), f.doc));
}

TEST(KeyConversions, MissingDefinitionsFail)
{
    Fixture f;
    EXPECT_EQ("!pDocDef.IsEmpty()",
              AssertedCondition(RaisedText([&] { DocKeyToRootBlockKey(DocKey(u"Item", u"1"), f.set); })));
    EXPECT_EQ("!pDocDef.IsEmpty()", AssertedCondition(RaisedText([&] {
                  RootBlockKeyToDocKey(BlockKey(u"FONDSSEG", u"1"), Holdwell::CoPtrC<IDocumentDef>());
              })));
    // A root block definition without segment fails as a null pointer.
    f.block->SetSegment(Holdwell::CoPtr<ISegment>());
    EXPECT_NE("", RaisedText([&] { DocKeyToRootBlockKey(DocKey(u"Fonds", u"1"), f.set); }));
}

} // namespace
