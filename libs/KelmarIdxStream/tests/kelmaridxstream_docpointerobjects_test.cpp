#include "kelmaridxstream_TestSupport.h"

#include <KelmarIdxStream_DocPointerComparers.h>
#include <KelmarIdxStream_DocPointerObjects.h>

#include <vosk_Arrays.h>
#include <vosk_Inserters.h>

#include <gmock/gmock.h>

#include <functional>
#include <thread>
#include <vector>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdxStream::CoDocPointer;
using KelmarIdxStream::DocPointer;

// An index with doc info 1 (keys "FOND    00000001"), block infos 1 and 2 and the
// zones 1 "A[1].B", 2 "A[1].C", 3 "AB", 4 "AC", 5 "A[2].B".
struct ObjectsFixture : IndexFixture
{
    ObjectsFixture()
    {
        for (int id : {1, 2}) {
            auto* info = new Holdwell::UnknownImplT<KelmarIdxStream::BlockInfo>(index.Get());
            const KelmarIdxStream::BlockInfoPtr element(info);
            info->SetID(id);
            info->SetDocKey(String(u"FOND    00000001"));
            info->SetBlockKey(id == 1 ? String(u"FOND    00000001") : String(u"FOND    00000007"));
            info->SetDisplayLabel(String(u"Bestand"));
            index->AddBlockInfo(element);
            if (id == 1)
                index->AddDocInfo(element);
        }
        int id = 0;
        for (const char16_t* path : {u"A[1].B", u"A[1].C", u"AB", u"AC", u"A[2].B"}) {
            auto* zone = new Holdwell::UnknownImplT<KelmarIdxStream::Zone>(index.Get());
            const KelmarIdxStream::ZonePtr element(zone);
            zone->SetID(++id);
            zone->SetTermPath(String(path));
            index->AddZone(element);
        }
    }
    Holdwell::CoPtrC<IUnknown> Object(int descriptor, int doc, int block, int zone, int adjacency,
                                      bool reliable = true)
    {
        return Holdwell::CoPtrC<IUnknown>(
            CoDocPointer::Create(index.Get(), DocPointer(descriptor, doc, block, zone, adjacency, reliable)));
    }
};

TEST(DocPointerObjects, CompareByPlaceAndMakeHitsFromTheDocInfo)
{
    ObjectsFixture f;
    const auto a = CoDocPointer::Create(f.index.Get(), DocPointer(1, 1, 2, 3, 4, true));
    const auto b = CoDocPointer::Create(f.index.Get(), DocPointer(9, 8, 2, 3, 4, true));
    const auto unreliable = CoDocPointer::Create(f.index.Get(), DocPointer(1, 1, 2, 3, 4, false));
    const auto far = CoDocPointer::Create(f.index.Get(), DocPointer(1, 1, INT32_MIN, 3, 4, true));
    using Ptr = KelmarIdxStream::DocPointerObjectPtrC;
    EXPECT_EQ(a->Compare(Ptr(b)), 0);
    EXPECT_EQ(a->Compare(Ptr(unreliable)), 1);
    EXPECT_EQ(unreliable->Compare(Ptr(a)), 1);
    EXPECT_EQ(a->Compare(Ptr(far)), 1); // no overflow
    EXPECT_EQ(far->Compare(Ptr(a)), -1);
    EXPECT_EQ(Written([&](auto s) { a->dbg_WriteTo(s); }),
              KelmarIdxStream::DebugText(DocPointer(1, 1, 2, 3, 4, true)));

    // Both keys from doc info 1, though the occurrence is in block 2.
    const auto hit = a->CreateDocumentHit();
    EXPECT_EQ(hit->GetDocInfoID(), 1);
    EXPECT_EQ(Text(hit->GetDocKey()), "FOND    00000001");
    EXPECT_EQ(Text(hit->GetBlockKey()), "FOND    00000001");
    EXPECT_EQ(Text(hit->GetDisplayLabel()), "Bestand");
    EXPECT_EQ(Text(hit->GetTermPath()), "AB");
    // A doc info that is gone: the ID and empty texts, the term path still there.
    const auto gone =
        CoDocPointer::Create(f.index.Get(), DocPointer(1, 5, 2, 1, 0, true))->CreateDocumentHit();
    EXPECT_EQ(gone->GetDocInfoID(), 5);
    EXPECT_EQ(Text(gone->GetDocKey()), "");
    EXPECT_EQ(Text(gone->GetDisplayLabel()), "");
    EXPECT_EQ(Text(gone->GetTermPath()), "A[1].B");
    EXPECT_EQ(a->GetBlockInfo()->GetID(), 2);
    EXPECT_EQ(a->GetDocInfo()->GetID(), 1);
    EXPECT_TRUE(CoDocPointer::Create(f.index.Get(), DocPointer(1, 1, 9, 9, 0, true))->GetZone().IsNull());
    EXPECT_EQ(a->GetIndex().Get(), f.index.Get());
    EXPECT_THAT(RaisedText([] { CoDocPointer::Create(nullptr, DocPointer())->GetZone(); }),
                ::testing::StartsWith("Attempt to dereference null pointer"));

    for (const auto& [byte, reliable] : {std::pair{0, false}, std::pair{1, true}, std::pair{2, true}}) {
        DocPointer record;
        record.IsReliable = static_cast<std::uint8_t>(byte);
        EXPECT_EQ(KelmarIdxStream::ReliableIndexItemAdapter::Create(&record)->IsReliable(), reliable) << byte;
    }
}

// The hit a query cursor hands out reads the index only when asked, and then answers
// as the hit made at once: for a doc info present and one that is gone.
TEST(DocPointerObjects, LazyHitsAnswerAsTheHitsMadeAtOnce)
{
    ObjectsFixture f;
    using Hit = Holdwell::CoPtr<KelmarIdx::IDocumentHit>;
    const auto texts = [](const Hit& hit) {
        return std::to_string(hit->GetDocInfoID()) + "|" + Text(hit->GetDocKey()) + "|" +
               Text(hit->GetBlockKey()) + "|" + Text(hit->GetDocTypeDescr()) + "|" +
               Text(hit->GetDisplayLabel()) + "|" + Text(hit->GetTermPath()) + "|" +
               std::string(Streams::GetTextDebug(Holdwell::CoPtrC<IUnknown>(hit)).c_str()) + "|" +
               std::to_string(hit->CompareDocKey(Textura::LightStringT<char16_t>(u"FOND    00000001")));
    };
    for (const DocPointer& record : {DocPointer(1, 1, 2, 3, 4, true), DocPointer(1, 5, 2, 1, 0, true)}) {
        const auto object = CoDocPointer::Create(f.index.Get(), record);
        EXPECT_EQ(texts(object->CreateDocumentHit()), texts(object->CreateLazyDocumentHit()))
            << KelmarIdxStream::DebugText(record);
    }
    // The ID comes without a look-up; a value set before any read stays beside the
    // texts read then.
    const Hit lazy = KelmarIdxStream::CreateLazyDocumentHit(f.index.Get(), DocPointer(1, 1, 2, 3, 4, true));
    EXPECT_EQ(lazy->GetDocInfoID(), 1);
    lazy->SetDocKey(String(u"AKTE    00000002"));
    EXPECT_EQ(Text(lazy->GetDocKey()), "AKTE    00000002");
    EXPECT_EQ(Text(lazy->GetBlockKey()), "FOND    00000001");
    lazy->SetDocInfoID(7);
    EXPECT_EQ(lazy->GetDocInfoID(), 7);
    EXPECT_THAT(RaisedText([] { KelmarIdxStream::CreateLazyDocumentHit(nullptr, DocPointer()); }),
                ::testing::StartsWith("Attempt to dereference null pointer"));
}

// What a hit answers, texts read from the index included.
std::string HitTexts(const Holdwell::CoPtr<KelmarIdx::IDocumentHit>& hit)
{
    return std::to_string(hit->GetDocInfoID()) + "|" + Text(hit->GetDocKey()) + "|" + Text(hit->GetBlockKey()) +
           "|" + Text(hit->GetDocTypeDescr()) + "|" + Text(hit->GetDisplayLabel()) + "|" +
           Text(hit->GetTermPath());
}

using HitArray = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>>;

// The hits handed out together share their block: each answers as the hit made at
// once and keeps the index alive after the caller let go of it, and the hits die in
// any order (ASan sees a block or index freed too early, or never).
TEST(DocPointerObjects, HitsOfOneBlockOutliveTheIndexHandleAndEachOther)
{
    ObjectsFixture f;
    const DocPointer records[] = {DocPointer(1, 1, 2, 3, 4, true), DocPointer(1, 5, 2, 1, 0, true),
                                  DocPointer(2, 1, 1, 9, 0, false), DocPointer(3, 1, 2, 2, 1, true)};
    std::vector<std::string> expected;
    for (const DocPointer& record : records)
        expected.push_back(HitTexts(KelmarIdxStream::ReadDocumentHit(*f.index, record)));
    for (const std::vector<int>& order : {std::vector<int>{0, 1, 2, 3}, {3, 2, 1, 0}, {2, 0, 3, 1}}) {
        SCOPED_TRACE(::testing::PrintToString(order));
        ObjectsFixture g;
        HitArray hits;
        {
            vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&hits);
            KelmarIdxStream::AddLazyDocumentHits(g.index.Get(), records, 4, inserter);
            KelmarIdxStream::AddLazyDocumentHits(nullptr, records, 0, inserter);
        }
        ASSERT_EQ(hits.Count(), 4);
        std::vector<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> held;
        for (int i = 0; i < 4; ++i)
            held.push_back(hits[i]);
        hits.Empty();
        // One identity per hit, whichever interface it is asked through.
        for (const auto& hit : held) {
            Holdwell::CoPtr<Streams::ITextDebugStreamable> debug;
            Holdwell::CoPtr<IUnknown> viaDebug;
            Holdwell::CoPtr<IUnknown> viaHit;
            ASSERT_GE(Holdwell::TryQueryInterface(debug, hit), 0);
            ASSERT_GE(Holdwell::TryQueryInterface(viaDebug, debug), 0);
            ASSERT_GE(Holdwell::TryQueryInterface(viaHit, hit), 0);
            EXPECT_EQ(viaDebug.Get(), viaHit.Get());
        }
        EXPECT_EQ(held[1]->GetDocInfoID(), 5);
        g.index.Reset();
        for (int i : order) {
            EXPECT_EQ(HitTexts(held[static_cast<std::size_t>(i)]), expected[static_cast<std::size_t>(i)]) << i;
            held[static_cast<std::size_t>(i)].Reset();
        }
    }
    EXPECT_THAT(RaisedText([&] {
                    HitArray hits;
                    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&hits);
                    KelmarIdxStream::AddLazyDocumentHits(nullptr, records, 1, inserter);
                }),
                ::testing::StartsWith("Attempt to dereference null pointer"));
}

// Threads that ask one hit at once see it filled once and answer alike.
TEST(DocPointerObjects, LazyHitsFillOnceUnderConcurrency)
{
    ObjectsFixture f;
    const DocPointer records[] = {DocPointer(1, 1, 2, 3, 4, true), DocPointer(1, 5, 2, 1, 0, true)};
    HitArray hits;
    {
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&hits);
        KelmarIdxStream::AddLazyDocumentHits(f.index.Get(), records, 2, inserter);
    }
    for (int i = 0; i < 2; ++i) {
        const Holdwell::CoPtr<KelmarIdx::IDocumentHit> hit = hits[i];
        const std::string expected = HitTexts(KelmarIdxStream::ReadDocumentHit(*f.index, records[i]));
        std::vector<std::string> seen(4);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < seen.size(); ++t)
            threads.emplace_back([&, t] {
                const Holdwell::CoPtr<KelmarIdx::IDocumentHit> own = hit; // counted from several threads
                seen[t] = HitTexts(own);
            });
        for (std::thread& thread : threads)
            thread.join();
        for (const std::string& text : seen)
            EXPECT_EQ(text, expected) << i;
    }
}

TEST(DocPointerComparers, EachGranularityAsOneTable)
{
    ObjectsFixture f;
    using Comparer = std::function<int(const Holdwell::CoPtrC<IUnknown>&, const Holdwell::CoPtrC<IUnknown>&)>;
    const auto of = [](auto comparer) -> Comparer {
        return [comparer](const auto& a, const auto& b) { return comparer->Compare(a, b); };
    };
    const Comparer data = of(KelmarIdxStream::CoDocPointer_CompareByData::Create());
    const Comparer docKey = of(KelmarIdxStream::CoDocPointer_CompareByDocKey::Create());
    const Comparer document = of(KelmarIdxStream::CoDocPointer_CompareByDocument::Create());
    const Comparer group = of(KelmarIdxStream::CoDocPointer_CompareByGroup::Create());
    const Comparer block = of(KelmarIdxStream::CoDocPointer_CompareByBlock::Create());
    const Comparer field = of(KelmarIdxStream::CoDocPointer_CompareByField::Create());
    struct Case
    {
        const char* name;
        const Comparer* comparer;
        Holdwell::CoPtrC<IUnknown> a, b;
        int sign;
    };
    const Case cases[] = {
        {"same document, other blocks, by document", &document, f.Object(1, 1, 1, 1, 0),
         f.Object(2, 1, 2, 3, 5), 0},
        {"documents in order", &document, f.Object(1, INT32_MIN, 1, 1, 0), f.Object(1, 7, 1, 1, 0), -1},
        {"same block, one group", &group, f.Object(1, 1, 1, 1, 0), f.Object(1, 1, 1, 2, 0), 0},
        {"same block, other groups", &group, f.Object(1, 1, 1, 1, 0), f.Object(1, 1, 1, 5, 0), -1},
        {"same block, no brackets: full paths", &group, f.Object(1, 1, 1, 3, 0), f.Object(1, 1, 1, 4, 0), -1},
        {"no group sorts first", &group, f.Object(1, 1, 1, 3, 0), f.Object(1, 1, 1, 1, 0), -1},
        {"other blocks by group as by block", &group, f.Object(1, 1, 2, 1, 0), f.Object(1, 1, 1, 1, 0), 1},
        {"other blocks by block", &block, f.Object(1, 1, 2, 1, 0), f.Object(1, 1, 1, 1, 0), 1},
        {"fields", &field, f.Object(1, 1, 1, 1, 0), f.Object(1, 1, 2, 4, 0), -1},
        {"content, only reliability differs", &data, f.Object(1, 1, 1, 1, 0, true),
         f.Object(2, 2, 1, 1, 0, false), 1},
        {"content, the other way", &data, f.Object(2, 2, 1, 1, 0, false), f.Object(1, 1, 1, 1, 0, true), 1},
        {"content, adjacency", &data, f.Object(1, 1, 1, 1, 0), f.Object(1, 1, 1, 1, 3), -1},
        {"document keys of one document", &docKey, f.Object(1, 1, 1, 1, 0), f.Object(1, 1, 2, 1, 0), 0},
    };
    for (const Case& c : cases) {
        const int result = (*c.comparer)(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.name;
    }
    EXPECT_THAT(RaisedText([&] { document(Holdwell::CoPtrC<IUnknown>(), f.Object(1, 1, 1, 1, 0)); }),
                ::testing::StartsWith("Attempt to dereference null pointer"));
    const KelmarIdxStream::ZonePtr zone(new Holdwell::UnknownImplT<KelmarIdxStream::Zone>(f.index.Get()));
    EXPECT_THAT(RaisedText([&] { block(f.Object(1, 1, 1, 1, 0), Holdwell::CoPtrC<IUnknown>(zone)); }),
                ::testing::StartsWith("Could not cast from"));
    EXPECT_THAT(RaisedText([&] { group(f.Object(1, 1, 1, 1, 0), f.Object(1, 1, 1, 9, 0)); }),
                ::testing::StartsWith("Attempt to dereference null pointer"));
}

} // namespace
} // namespace KelmarIdxStreamTest
