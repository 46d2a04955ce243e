#include "KelmarDef_DefinitionSetImpl.h"

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Keys.h>
#include <KelmarDef_Segment.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <string>

using namespace KelmarDef;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using KelmarTest::Wide;

namespace {

using String = Textura::StringT<char16_t>;

// A block definition that answers only its segment.
class FakeBlockDef : public Holdwell::UnknownImplBase, public IBlockDef
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    Holdwell::CoPtr<ISegment> segment;
    String GetID() const override { return String(u"Root"); }
    Holdwell::CoPtr<ISegment> GetSegment() override { return segment; }
    Holdwell::CoPtrC<ISegment> GetSegment() const override { return segment; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<IBlockDef>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }
};

// A document definition that answers its ID and its root block definition.
class FakeDocumentDef : public Holdwell::UnknownImplBase, public IDocumentDef
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    std::u16string id;
    Holdwell::CoPtr<IBlockDef> root;
    String GetID() const override { return String(id.c_str()); }
    String GetDisplayLabel(LCID) const override { return {}; }
    String GetSqlDest() const override { return {}; }
    bool ContainsSegment(const Textura::LightStringT<char16_t>&) const override { return false; }
    Holdwell::CoPtr<IBlockDef> GetRootBlockDef() override { return root; }
    Holdwell::CoPtrC<IBlockDef> GetRootBlockDef() const override { return root; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<IDocumentDef>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }
};

struct Fixture
{
    DefinitionSetPtr set = CreateDefinitionSet(true);
    Holdwell::CoPtr<FakeDocumentDef> doc{new Holdwell::UnknownImplT<FakeDocumentDef>};
    Holdwell::CoPtr<FakeBlockDef> block{new Holdwell::UnknownImplT<FakeBlockDef>};

    Fixture()
    {
        SegmentPtr segment = CreateSegment(true);
        segment->SetID(String(u"FONDSSEG"));
        block->segment = segment;
        doc->id = u"Fonds";
        doc->root = Holdwell::CoPtr<IBlockDef>(static_cast<IBlockDef*>(block.Get()), true);
        DefinitionSetImpl::From(set.Get())->InsertDocumentDef_(
            Holdwell::CoPtr<IDocumentDef>(static_cast<IDocumentDef*>(doc.Get()), true));
    }
    Holdwell::CoPtrC<IDocumentDef> DocDef() const
    {
        return Holdwell::CoPtrC<IDocumentDef>(static_cast<const IDocumentDef*>(doc.Get()), true);
    }
};

TEST(KeyConversions, ExchangeOnlyTheType)
{
    Fixture f;
    // The document type is found ignoring case; number and suffix stay.
    const DocKey key(u"FONDS", u"00000042X1");
    const BlockKey root = DocKeyToRootBlockKey(key, f.set);
    EXPECT_EQ(u"FONDSSEG00000042X1", Wide(root.GetText()));
    EXPECT_EQ(u"Fonds   00000042X1", Wide(RootBlockKeyToDocKey(root, f.DocDef()).GetText()));
    const DocKey exact(u"Fonds", u"7");
    EXPECT_TRUE(exact == RootBlockKeyToDocKey(DocKeyToRootBlockKey(exact, f.set), f.DocDef()));
}

TEST(KeyConversions, MissingDefinitionsFail)
{
    Fixture f;
    EXPECT_EQ("!pDocDef.IsEmpty()",
              AssertedCondition(RaisedText([&] { DocKeyToRootBlockKey(DocKey(u"Item", u"1"), f.set); })));
    EXPECT_EQ("!pDocDef.IsEmpty()", AssertedCondition(RaisedText([&] {
                  RootBlockKeyToDocKey(BlockKey(u"FONDSSEG", u"1"), Holdwell::CoPtrC<IDocumentDef>());
              })));
    // A document definition without root block definition fails as a null pointer.
    f.doc->root = Holdwell::CoPtr<IBlockDef>();
    EXPECT_NE("", RaisedText([&] { DocKeyToRootBlockKey(DocKey(u"Fonds", u"1"), f.set); }));
}

} // namespace
