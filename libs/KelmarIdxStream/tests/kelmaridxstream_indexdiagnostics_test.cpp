/*
 * Checks the index's text dumps and its consistency check against small indexes with known
 * content. Each test opens a new index over German definitions and, unless it is to stay empty,
 * fills it inside a transaction. The dumps are compared as whole strings, so the order of the
 * elements counts as well as their fields. For the failing checks the tests reach through Impl()
 * to the internal lists, or put doc pointers into a descriptor by hand, to create an order the
 * check has to refuse.
 */
#include "kelmaridxstream_TestContent.h"

#include "Laddera_TestSupport.h"

#include <Holdwell_RefPtr.h>

#include <gtest/gtest.h>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdxStream::Transaction;
using TransactionPtr = Holdwell::RefPtr<Transaction>;

// The fixture's definitions in German, the language of their labels.
Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GermanDefinitions()
{
    // Built on the first call and then shared by the tests of this process, which only get read
    // access to it.
    static const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = EditedDefinitions({}, 0x407);
    return set;
}

struct DiagnosticsFixture : FamilyFixture
{
    IndexContent content{index.Get()};
    DiagnosticsFixture()
    {
        // The expected texts below contain labels such as "Titel" and "Bestand", which come from
        // these definitions.
        definitions = GermanDefinitions();
        Open(KelmarDoc::liomCreate);
    }
    TransactionPtr Begin() { return TransactionPtr(new Transaction(index)); }
};

std::string Str(const Textura::StringT<char>& text)
{
    return KelmarTest::Narrow(text);
}

TEST(IndexDiagnostics, AnEmptyIndexChecksAndDumpsNothing)
{
    DiagnosticsFixture f;
    f.index->CheckInvariants();
    EXPECT_EQ("", Str(f.index->dbg_DumpBlockInfos()));
    EXPECT_EQ("", Str(f.index->dbg_DumpDocInfos()));
    EXPECT_EQ("", Str(f.index->dbg_DumpDescriptors()));
    EXPECT_EQ("", Str(f.index->dbg_DumpSections()));
    // No descriptor has the ID 1 yet; an unknown ID gives an empty text instead of an error.
    EXPECT_EQ("", Str(f.index->dbg_DumpDocPointers(1)));
    EXPECT_EQ("", Str(f.index->dbg_DumpTermHits(1)));
}

TEST(IndexDiagnostics, DumpsListEveryElementAndRemovedDocumentsAsDeleted)
{
    DiagnosticsFixture f;
    {
        const TransactionPtr t = f.Begin();
        f.content.AddDocument(1);
        f.content.AddDocument(2);
        f.content.AddTerm(u"Abtei", {1, 2});
        f.content.AddTerm(u"Dom", {2}, u"PL");
        t->Commit();
    }
    // "Abtei" was added first and has ID 1, which the expected dumps below rely on.
    const int abtei = f.content.Find(u"Abtei")->GetID();
    // Inside an outer transaction the doc pointers stay stored: the cursor leaves out
    // those of the removed document.
    const TransactionPtr t = f.Begin();
    // The key is given with the bare number 1, while the dumps show it filled up with zeros to
    // eight digits.
    f.index->RemoveDocument(KelmarDef::DocKey(String(u"FOND    1")));
    f.index->CheckInvariants();
    EXPECT_EQ(
        "BlockInfo(ID=1, DocKey=\"FOND    00000001\", BlockKey=\"FOND    00000001\", Deleted=true)\r\n"
        "BlockInfo(ID=2, DocKey=\"FOND    00000002\", BlockKey=\"FOND    00000002\", Deleted=false)\r\n",
        Str(f.index->dbg_DumpBlockInfos()));
    // Each document consists of its root block alone, so the dump by block and the dump by
    // document list the same elements.
    EXPECT_EQ(Str(f.index->dbg_DumpBlockInfos()), Str(f.index->dbg_DumpDocInfos()));
    // The order follows the section, PL before TI, not the ID. "Abtei" still shows 2, 2 although
    // one of its two documents has been removed, because its stored pointers are untouched.
    EXPECT_EQ("Descriptor(ID=2, SectionID=PL, ParentID=0, \"Dom\", 1, 1, 0)\r\n"
              "Descriptor(ID=1, SectionID=TI, ParentID=0, \"Abtei\", 2, 2, 0)\r\n",
              Str(f.index->dbg_DumpDescriptors()));
    EXPECT_EQ("Section(\"Orte\")\r\nSection(\"Titel\")\r\n", Str(f.index->dbg_DumpSections()));
    EXPECT_EQ("DocPointer(DescriptorID=1, DocInfoID=2, BlockInfoID=2, TermAdjacency=0, ZoneID=2, "
              "IsReliable=true)\r\n",
              Str(f.index->dbg_DumpDocPointers(abtei)));
    EXPECT_EQ("TermHit(DocKey='FOND    00000002', BlockKey='FOND    00000002', "
              "TermPath='/FOND/TI/FOND    00000002', TermAdjacency=0, DocTypeDescr='Bestand')\r\n",
              Str(f.index->dbg_DumpTermHits(abtei)));
    EXPECT_EQ("", Str(f.index->dbg_DumpDocPointers(99)));
}

TEST(IndexDiagnostics, TheCheckFindsDocPointersGoingBackInBlockInfo)
{
    struct Case
    {
        // Equal neighbours are allowed, so 4, 4, 9 passes. In 4, 9, 4 the step from 9 to 4 goes
        // back, and the message quotes exactly that pair.
        std::vector<int> blockInfoIDs;
        const char* raised; // null: the check passes
    } cases[] = {
        {{4, 4, 9}, nullptr},
        {{4, 9, 4},
         "DocPointers order is broken for { section='Titel', descriptor 'x' }\r\n"
         "DocPointer1.BlockInfoID=9\r\nDocPointer2.BlockInfoID=4"},
    };
    for (const Case& c : cases) {
        DiagnosticsFixture f;
        {
            const TransactionPtr t = f.Begin();
            const DescriptorPtr x = f.content.AddTerm(u"x", {});
            // The first argument rises with the loop, 1, 2, 3, so only the block info IDs can
            // break the order.
            for (std::size_t i = 0; i < c.blockInfoIDs.size(); ++i)
                x->InsertDocPointer(static_cast<int>(i) + 1, c.blockInfoIDs[i], 1, 0, true);
            f.Impl().GetDescriptors().Insert(x);
            t->Commit();
        }
        if (c.raised)
            EXPECT_EQ(c.raised, RaisedText([&] { f.index->CheckInvariants(); }));
        else
            f.index->CheckInvariants();
    }
}

TEST(IndexDiagnostics, TheCheckNamesAListBuiltOutOfOrder)
{
    DiagnosticsFixture f;
    {
        const TransactionPtr t = f.Begin();
        auto& zones = f.Impl().GetZones();
        // "/FOND/KEY" sorts before "/FOND/TI", so appending them in this sequence leaves the
        // second node smaller than the first.
        for (const char16_t* path : {u"/FOND/TI", u"/FOND/KEY"}) {
            auto* zone = new Holdwell::UnknownImplT<KelmarIdxStream::Zone>(f.index.Get());
            // The smart pointer takes the new zone over at once; the raw pointer is used only to
            // set the path.
            const KelmarIdxStream::ZonePtr element(zone);
            zone->SetTermPath(path);
            LadderaTest::Append(zones, 1, String(path), element);
        }
        t->Commit();
    }
    const std::string raised = MessageOf(KelmarTest::Raised([&] { f.index->CheckInvariants(); }));
    // The message has to begin with the list's name and the reason. The rest is checked piecemeal,
    // and the first node reported is the one appended first.
    EXPECT_EQ(0u, raised.find("m_Zones: SkipList nodes order is broken.\r\nNode1=NodeT(")) << raised;
    EXPECT_NE(std::string::npos, raised.find("m_ElementKey='/FOND/TI'")) << raised;
    EXPECT_NE(std::string::npos, raised.find("\r\nNode2=NodeT(")) << raised;
}

} // namespace
} // namespace KelmarIdxStreamTest
