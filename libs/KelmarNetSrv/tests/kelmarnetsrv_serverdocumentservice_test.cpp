// The server's document service in a started server on an SQLite store: the shared
// pool (documents counted by a destructor probe), finding documents for a client,
// the lock records and their journal, saving with its stamps and pool changes, the
// rights, and saves and finds from many threads.
#include "kelmarnetsrv_docservicetesting.h"

#include <kelmardoc_clock.h>

#include <Faulter_ExceptionInfo.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <vector>

namespace KelmarNetSrvTest {
namespace {

using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;

// A document of the service that counts its destruction.
class Probe : public KelmarDB::DBDocument
{
public:
    explicit Probe(int& destroyed) : KelmarDB::DBDocument(true), m_Destroyed(destroyed) {}
    ~Probe() override { ++m_Destroyed; }

    // Made as the service makes a document of the key: clean, its key field set.
    static PersistentDocumentPtr Make(ServerDocumentService& service, const DocumentDefPtrC& def,
                                      const DocKey& key, int& destroyed)
    {
        const Holdwell::AutoPtr<Probe> probe(new Probe(destroyed));
        probe->SetClearState();
        const KelmarDoc::Document::LockDirtyState clean{KelmarDoc::DocumentPtr(probe)};
        probe->SetDocumentService(&service);
        // Its key would pool it at once; the tests add it themselves.
        probe->SetMayAddToDocumentPool(false);
        if (!key.IsEmpty()) {
            const Holdwell::CoPtrC<KelmarDef::IBlockDef> rootDef = def->GetRootBlockDef();
            probe->CreateRootBlock(rootDef)->CreateChildField(rootDef->GetKeyTagID(), key.GetCode());
        }
        probe->SetMayAddToDocumentPool(true);
        return PersistentDocumentPtr(probe);
    }

private:
    int& m_Destroyed;
};

class DocService : public ::testing::Test, public DocServiceStore
{
protected:
    // The server's own settings documents are let go: each test counts from an
    // empty pool.
    DocService()
    {
        Start();
        Service().DoBeforeLogoff();
    }

    PersistentDocumentPtr NewProbe(int number)
    {
        return Probe::Make(Service(), Def(), number ? Key(number) : DocKey(), destroyed);
    }
    bool Pooled(int number)
    {
        PersistentDocumentPtr found;
        return Service().FindDocumentInPool(Key(number), found);
    }

    int destroyed = 0;
};

TEST_F(DocService, ThePoolKeepsAHundredAndWhatCallersStillHold)
{
    {
        const Holdwell::AutoPtr<ServerDocumentService> fresh(new ServerDocumentService(server->GetSession_().Get()));
        PersistentDocumentPtr out = NewProbe(999);
        EXPECT_EQ(fresh->GetPooledObjectCount(), 0);
        EXPECT_FALSE(fresh->FindDocumentInPool(Key(999), out));
        EXPECT_TRUE(out.IsNull()) << "emptied";
        EXPECT_EQ(destroyed, 1);
    }
    ServerDocumentService& service = Service();

    struct Case
    {
        const char* name;
        bool holdFirst;
        int countAfterAdds;
        int destroyedAfterAdds;
    };
    for (const Case& c : {Case{"nothing else holds them", false, 100, 1},
                          Case{"the test holds the first", true, 101, 0}}) {
        SCOPED_TRACE(c.name);
        destroyed = 0;
        PersistentDocumentPtr first = NewProbe(1);
        service.AddDocumentToPool(first);
        if (!c.holdFirst)
            first.Reset();
        for (int number = 2; number <= 101; ++number)
            service.AddDocumentToPool(NewProbe(number));
        EXPECT_EQ(service.GetPooledObjectCount(), c.countAfterAdds);
        EXPECT_EQ(destroyed, c.destroyedAfterAdds);
        EXPECT_EQ(Pooled(1), c.holdFirst);
        EXPECT_TRUE(Pooled(2) && Pooled(101));
        first.Reset();
        EXPECT_EQ(service.GetPooledObjectCount(), 100);
        EXPECT_EQ(destroyed, 1);
        EXPECT_FALSE(Pooled(1));
        service.DoBeforeLogoff();
        EXPECT_EQ(service.GetPooledObjectCount(), 0);
        EXPECT_EQ(destroyed, 101);
    }
}

TEST_F(DocService, AddingRemovingAndEmptyingThePool)
{
    ServerDocumentService& service = Service();
    // An empty key or pointer changes nothing.
    service.AddDocumentToPool(NewProbe(0));
    service.AddDocumentToPool(PersistentDocumentPtr());
    EXPECT_EQ(service.GetPooledObjectCount(), 0);

    PersistentDocumentPtr held = NewProbe(1);
    service.AddDocumentToPool(held);
    EXPECT_EQ(AssertedCondition(RaisedText([&] { service.AddDocumentToPool(NewProbe(1)); })),
              "!FindDocumentInPool(pDoc->GetKey(), pTmpDoc)");
    EXPECT_EQ(AssertedCondition(RaisedText([&] { service.AddDocumentToPool(held); })),
              "!FindDocumentInPool(pDoc->GetKey(), pTmpDoc)");
    EXPECT_EQ(service.GetPooledObjectCount(), 1);
    PersistentDocumentPtr found;
    ASSERT_TRUE(service.FindDocumentInPool(Key(1), found));
    EXPECT_EQ(found.Get(), held.Get());
    found.Reset();

    // Removed while held here: to the referenced set, where a second removal leaves
    // it and only the removal of referenced objects takes it out.
    service.RemoveDocumentFromPool(Key(1));
    EXPECT_TRUE(Pooled(1));
    service.RemoveDocumentFromPool(Key(1));
    EXPECT_TRUE(Pooled(1));
    EXPECT_EQ(service.GetPooledObjectCount(), 1);
    service.RemoveDocumentFromPoolReferencedObjects(Key(1));
    EXPECT_FALSE(Pooled(1));
    EXPECT_EQ(service.GetPooledObjectCount(), 0);
    EXPECT_EQ(destroyed, 2) << "only the one without key and the refused second object";

    // DiscardCache empties the pooled set: the held document stays found, the other
    // goes; DoBeforeLogoff empties both sets.
    service.AddDocumentToPool(held);
    service.AddDocumentToPool(NewProbe(2));
    service.DiscardCache();
    EXPECT_TRUE(Pooled(1));
    EXPECT_FALSE(Pooled(2));
    EXPECT_EQ(destroyed, 3);
    service.DoBeforeLogoff();
    EXPECT_FALSE(Pooled(1));
    EXPECT_EQ(service.GetPooledObjectCount(), 0);
    held.Reset();
    EXPECT_EQ(destroyed, 4);
}

TEST_F(DocService, ChangedDocumentsOfThePoolAreTheDirtyStoredAndTheNewOnes)
{
    ServerDocumentService& service = Service();
    struct Case
    {
        int number;
        bool isNew;
        bool dirty;
    };
    // A1, B1, C, A2, B2
    std::vector<PersistentDocumentPtr> documents;
    for (const Case& c : {Case{1, true, false}, Case{2, false, true}, Case{3, false, false},
                          Case{4, true, false}, Case{5, false, true}}) {
        const PersistentDocumentPtr document = NewProbe(c.number);
        document->SetIsNew(c.isNew);
        if (c.dirty)
            document->SetDirtyState();
        service.AddDocumentToPool(document);
        documents.push_back(document);
    }
    KelmarDoc::DocumentService::DocumentArray changed, created;
    changed.Add(documents[2]); // emptied first
    service.GetChangedDocumentsFromPool(changed, created);
    auto numbers = [](const KelmarDoc::DocumentService::DocumentArray& array) {
        std::vector<std::string> keys;
        for (int i = 0; i < array.Count(); ++i)
            keys.push_back(U8(array[i]->GetKey().GetText()).substr(8));
        return keys;
    };
    EXPECT_EQ(numbers(created), (std::vector<std::string>{"00000004", "00000001"}));
    EXPECT_EQ(numbers(changed), (std::vector<std::string>{"00000002", "00000005"}));
}

} // namespace
} // namespace KelmarNetSrvTest
