// What the indexer and indexing-queue tests share: a session whose environment may
// offer a reference service that reports chosen fields as broken, a persistent
// document of that session, a lookup service over documents made on request, and a
// progress object that writes down what it is told.
#pragma once

#include "kelmaridxstream_TermSupport.h"

#include <KelmarIdxStream_Indexer.h>

#include <kelmardoc_documentlookupservice.h>
#include <kelmardoc_documentreferenceservice.h>
#include <kelmardoc_session.h>

#include <Holdwell_ComObj.h>
#include <Holdwell_RefObject.h>
#include <vosk_Progress.h>
#include <vosk_ServiceEnvironment.h>

#include <kelmar/testing/Progress.h>
#include <kelmar/testing/UserStore.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace KelmarIdxStreamTest {

// Reports the root block's fields of `brokenTags`, in that order, as broken.
class TestReferenceService : public Holdwell::UnknownImplBase, public KelmarDoc::IDocumentReferenceService
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // The field is left untouched and success is reported, so a caller goes on as if the reference
    // data had been applied.
    bool ApplyReferenceData(Holdwell::AutoPtr<KelmarDoc::Field>, Holdwell::CoPtrC<ZEPT::IProperties>) override
    {
        return true;
    }
    // The queries from here to FindReferenceSourceDocuments find nothing, and their out parameters
    // and inserter stay as the caller passed them.
    bool GetReferenceData(Holdwell::AutoPtrC<KelmarDoc::Field>, KelmarDef::DocKey&, KelmarDef::BlockKey&,
                          Holdwell::CoPtrC<ZEPT::IProperties>&) override
    {
        return false;
    }
    bool GetReferenceDataSet(const KelmarDef::DocKey&, Holdwell::CoPtrC<ZEPT::IProperties>&) override
    {
        return false;
    }
    bool FindReferenceSource(Holdwell::AutoPtrC<KelmarDef::Reference>, const String&, KelmarDef::DocKey&,
                             KelmarDef::BlockKey&) override
    {
        return false;
    }
    bool FindReferenceSourceDocuments(const KelmarDef::DocKey&,
                                      vosk::InserterT_<const KelmarDef::DocKey&>) override
    {
        return false;
    }
    // Calls `onBroken` synchronously, once per tag, before it returns, and reports success only
    // when `brokenTags` is empty. With the tags TI and KEY the caller gets two callbacks, TI
    // first, and then false; with no tags it gets no callback and true.
    bool RealizeBlockReferences(Holdwell::AutoPtr<KelmarDoc::Block> block, bool recursive,
                                const KelmarDoc::OnBrokenReference& onBroken) override
    {
        // Counted before anything else, so `realized` also includes calls that report broken
        // fields.
        ++realized;
        EXPECT_TRUE(recursive);
        for (const char16_t* tag : brokenTags) {
            KelmarDoc::FieldPtrC field;
            // Each tag must name a field of the block passed in. EXPECT_TRUE records a failure but
            // does not stop the loop, so the callback still runs for a tag that was not found.
            EXPECT_TRUE(block->FindChildField(tag, field, false));
            onBroken(field, block->GetDocument());
        }
        return brokenTags.empty();
    }
    bool RealizeReference(Holdwell::AutoPtr<KelmarDoc::Field>, KelmarDef::DocKey&, KelmarDef::BlockKey&,
                          const KelmarDoc::OnBrokenReference&) override
    {
        return false;
    }
    void StoreReferenceLinks(const KelmarDef::DocKey&) override {}
    bool GetCachingEnabled() override { return caching; }
    // The current state and the history are kept apart. Switching on and then off again leaves
    // `caching` false as at the start, while `cachingCalls` holds true, false and so shows that
    // the switch took place.
    void SetCachingEnabled(bool enabled) override
    {
        caching = enabled;
        cachingCalls.push_back(enabled);
    }

    // Holds bare pointers, not copies, so the texts must outlive the service; string literals do.
    std::vector<const char16_t*> brokenTags;
    int realized = 0;
    bool caching = false;
    std::vector<bool> cachingCalls;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // When the interface is not this one, the out pointer is nulled before the refusal, as COM
        // asks of QueryInterface.
        if (Holdwell::AnswerInterface<KelmarDoc::IDocumentReferenceService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

using TestReferenceServicePtr = Holdwell::CoPtr<Holdwell::UnknownImplT<TestReferenceService>>;

// Offers the client agent, and the reference service when it has one.
class TestEnvironment : public Holdwell::UnknownImplBase, public vosk::IServiceEnvironment
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // The out pointer is cleared first, so the early refusal below leaves null behind and not the
    // caller's old value.
    HRESULT GetService(REFIID iid, void** service) override
    {
        *service = nullptr;
        // The client agent is answered before `references` is looked at, so it is available with
        // or without a reference service.
        if (iid == uuidT<KelmarUser::IClientAgent>::uuid())
            return agent->QueryInterface(iid, service);
        // A session without a reference service gives the same E_NOINTERFACE as a request for an
        // unknown service.
        if (references.IsNull() || iid != uuidT<KelmarDoc::IDocumentReferenceService>::uuid())
            return E_NOINTERFACE;
        return references->QueryInterface(iid, service);
    }

    // Read at each GetService call, so a test may set or clear it after the session has been
    // built.
    TestReferenceServicePtr references;
    Holdwell::CoPtr<KelmarTest::ClientAgent> agent{new Holdwell::UnknownImplT<KelmarTest::ClientAgent>()};

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// Of the service getters only GetServices has something to give; the six others return empty
// pointers, so code run with this session has to manage without them.
class TestSession : public KelmarDoc::Session
{
public:
    int GetSessionType() const override { return 0; }
    // Hands out the same environment each time, so changes a test makes through the member reach
    // code that already holds it.
    Holdwell::CoPtr<vosk::IServiceEnvironment> GetServices() const override { return environment; }
    Holdwell::AutoPtr<KelmarDoc::DatabaseService> GetDatabaseService() const override { return {}; }
    Holdwell::AutoPtr<KelmarDoc::ConnectionService> GetConnectionService() const override { return {}; }
    Holdwell::AutoPtr<KelmarDoc::DocumentService> GetDocumentService() const override { return {}; }
    Holdwell::AutoPtr<KelmarDoc::HistoryService> GetHistoryService() const override { return {}; }
    Holdwell::AutoPtr<KelmarDoc::QueryService> GetQueryService() const override { return {}; }
    Holdwell::AutoPtr<KelmarDoc::SecurityService> GetSecurityService() const override { return {}; }

    Holdwell::CoPtr<Holdwell::UnknownImplT<TestEnvironment>> environment{
        new Holdwell::UnknownImplT<TestEnvironment>()};
};

using TestSessionPtr = Holdwell::AutoPtr<Holdwell::AutoObject<TestSession>>;

// A document of a session, which the test keeps alive longer than the document. It
// is built without its session (the document layer would ask the session for users
// and owners) and given it afterwards.
class TestDocument : public KelmarDoc::PersistentDocument
{
public:
    explicit TestDocument(bool threadSafe) : PersistentDocument(threadSafe) {}

    // Call this once the document has been built; until then GetSession returns an empty pointer.
    void SetSession(KelmarDoc::Session* session) { m_pSession = session; }

    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override
    {
        return m_pSession ? m_pSession->Self() : Holdwell::AutoPtr<KelmarDoc::Session>();
    }
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const override
    {
        // Goes through the non-const overload so that the null check exists once; that overload
        // changes nothing in the document.
        return const_cast<TestDocument*>(this)->GetSession();
    }
    bool IsNew() const override { return false; }
    bool LoadByKey(const DocumentDefPtrC&, const DocKey&, const Holdwell::RefDataPtr<StringArray>&) override
    {
        return false;
    }
    void SetIsNew(bool) override {}

private:
    // A bare pointer that does not keep the session alive.
    KelmarDoc::Session* m_pSession = nullptr;
};

// Finds a document for every key that `found` accepts (all by default): an AKTE of
// the fixture with the key's number, whose TI is `title`. Every look-up is first
// shown to `onFind`.
class TestLookupService : public Holdwell::UnknownImplBase, public KelmarDoc::IDocumentLookupService
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit TestLookupService(const TermFixture& fixture) : m_Fixture(fixture) {}

    // Order matters here: the key is recorded, shown to `onFind`, tested by `found`, and only then
    // is a document built. Each hit builds a new one, so two look-ups of the same key yield two
    // separate documents.
    bool FindDocument(const KelmarDef::DocKey& key, Holdwell::AutoPtr<KelmarDoc::Document>& document,
                      bool open) override
    {
        EXPECT_TRUE(open);
        // Recorded before the outcome is known, so misses and repeated keys are listed too, in
        // call order.
        lookedUp.push_back(Text(key.GetText()));
        // Since this runs before `found` and `title` are read, the callback can still change
        // either for the look-up in progress.
        if (onFind)
            onFind(key);
        // An unset `found` accepts the key. On a miss the caller's pointer is reset, so a document
        // from an earlier look-up cannot be mistaken for the result.
        if (found && !found(key)) {
            document.Reset();
            return false;
        }
        const String number = key.GetNumber();
        document = m_Fixture.NewDocument(number.c_str());
        // NewDocument has already created the root block and filled its KEY. A key with the number
        // 5 thus gives KEY 5 and, by default, TI Abbey.
        document->GetRootBlock()->SetChildFieldValue(u"TI", title.c_str());
        return true;
    }
    // Inserts nothing, so callers see no detailed fields for any key.
    void GetDocumentsDetailedFields(vosk::IteratorT_<KelmarDef::DocKey>, const String&,
                                    vosk::InserterT_<const Holdwell::CoPtrC<ZEPT::IProperties>&>) override
    {}

    std::vector<std::string> lookedUp;
    std::function<bool(const KelmarDef::DocKey&)> found;
    std::function<void(const KelmarDef::DocKey&)> onFind;
    String title{u"Abbey"};

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IDocumentLookupService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Held by reference, so the fixture must outlive the service; its definition set supplies the
    // AKTE definition for each document built.
    const TermFixture& m_Fixture;
};

using TestProgress = KelmarTest::RecordingProgress;

} // namespace KelmarIdxStreamTest
