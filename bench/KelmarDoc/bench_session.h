// A session without store for the benchmarks of persistent documents: its document
// service makes documents of the session and answers nothing else.
#pragma once

#include <kelmardoc_documentservice.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <Holdwell_RefObject.h>

namespace KelmarDocBench {

// Provides just enough of a session to create persistent documents without a database.
// BenchSession owns one BenchDocumentService, whose CreateDocument hands the session pointer on to
// each BenchDocument, and the document's GetSession leads back to the session. The links back are
// raw pointers that keep nothing alive, so the session must outlive its service's use and its
// documents. The remaining service calls return empty values, do nothing or throw.
class BenchSession;

class BenchDocument : public KelmarDoc::PersistentDocument
{
public:
    explicit BenchDocument(BenchSession* session) : PersistentDocument(false), m_pSession(session) {}

    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override;
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const override
    {
        // GetSession changes no member of the document, so casting const away here has no effect
        // on it. The result is then converted to the handle for const sessions.
        return const_cast<BenchDocument*>(this)->GetSession();
    }
    // Stays true for the document's whole life, since SetIsNew discards its argument and LoadByKey
    // never loads anything.
    bool IsNew() const override { return true; }
    bool LoadByKey(const DocumentDefPtrC&, const DocKey&, const Holdwell::RefDataPtr<StringArray>&) override
    {
        return false;
    }
    void SetIsNew(bool) override {}

private:
    // Not owned and not checked for null; GetSession attaches whatever was passed to the
    // constructor.
    BenchSession* m_pSession;
};

namespace Private {
using namespace KelmarDoc;

// Behaves like the service of an empty store: lookups find nothing, counts are zero, and saving or
// deleting has no effect. Where an override returns empty braces, the caller gets false, zero, the
// enumerator with value zero or an empty handle, depending on the return type.
class BenchDocumentService : public DocumentService, public Holdwell::RefObject
{
public:
    explicit BenchDocumentService(BenchSession* session) : m_pSession(session) {}

    PersistentDocumentPtr CreateDocument() const override
    {
        return PersistentDocumentPtr(new BenchDocument(m_pSession));
    }
    // Definition and key are dropped here and in the next overload. The new document knows
    // neither, so the caller has to create the root block and its key field.
    PersistentDocumentPtr CreateDocument(const DocumentDefPtrC&) const override { return CreateDocument(); }
    PersistentDocumentPtr CreateDocument(const DocumentDefPtrC&, const DocKey&) const override
    {
        return CreateDocument();
    }
    // Empty even though the service holds a session pointer; the session can be reached through a
    // document's GetSession instead.
    Holdwell::AutoPtr<Session> GetSession() override { return {}; }
    Holdwell::AutoPtrC<Session> GetSession() const override { return {}; }
    // This and the three queries after it return false and leave the AccessInfo untouched, so a
    // caller must not read an explanation from it.
    bool CanChangeDocumentLock(const DocKey&, bool, const UserID&, KelmarSecurity::AccessInfo*) const override
    {
        return {};
    }
    bool CanDeleteDocument(const DocKey&, bool, const UserID&, KelmarSecurity::AccessInfo*) const override
    {
        return {};
    }
    bool CanReadDocument(const DocKey&, bool, const UserID&, KelmarSecurity::AccessInfo*) const override
    {
        return {};
    }
    bool CanSaveDocument(const DocKey&, bool, const UserID&, KelmarSecurity::AccessInfo*) const override
    {
        return {};
    }
    // The two Check calls return normally for any key, so code that relies on them goes on,
    // whereas code that asks CanDeleteDocument or CanReadDocument is told no.
    void CheckCanDeleteDocument(const DocKey&, bool) const override {}
    void CheckCanReadDocument(const DocKey&, bool) const override {}
    void DoAfterCloseDocument(Holdwell::AutoPtrC<Document>) const override {}
    // Throws rather than returning an empty handle, so a caller stops here and not later at a null
    // reader.
    Holdwell::AutoPtr<XMLDocReader> CreateXMLDocReader() override { Faulter::ThrowException("no reader"); }
    Holdwell::CoPtr<IKeyRangeProcessor> CreateDocumentLockStateProcessor(EnumLockState, bool) override
    {
        return {};
    }
    Holdwell::CoPtr<IKeyRangeProcessor> CreateDocumentStatusProcessor(DocumentStatusEnum, bool, bool) override
    {
        return {};
    }
    void DeleteDocument(const DocumentDefPtrC&, const DocKey&) override {}
    void DiscardCache() const override {}
    void DiscardLockData() const override {}
    bool DocumentExists(const DocumentDefPtrC&, const DocKey&, bool) const override { return {}; }
    // False is returned without assigning the document parameter, which keeps what the caller put
    // in it. The other Find calls treat their output parameters the same way.
    bool FindDocumentByKey(const DocumentDefPtrC&, const DocKey&, PersistentDocumentPtr&, StringArrayPtr,
                           bool) override
    {
        return {};
    }
    bool FindDocumentByKey(const DocumentDefPtrC&, const DocKey&, PersistentDocumentPtrC&, StringArrayPtr,
                           bool) const override
    {
        return {};
    }
    bool FindDocumentInPool(const DocKey&, PersistentDocumentPtr&) override { return {}; }
    bool FindDocumentInPool(const DocKey&, PersistentDocumentPtrC&) const override { return {}; }
    bool FindMaxDocKey(const DocumentDefPtrC&, const FilterPtrC&, DocKey&) const override { return false; }
    bool FindMinDocKey(const DocumentDefPtrC&, const FilterPtrC&, DocKey&) const override { return false; }
    bool FindDocumentLockInfo(const DocumentDefPtrC&, const DocKey&, DocumentLockInfo&) const override
    {
        return {};
    }
    int GetDocumentCount(const DocumentDefPtrC&, const FilterPtrC&, AccessRight) const override { return {}; }
    int GetDocumentCount(const LightString&, const FilterPtrC&, AccessRight) const override { return {}; }
    int GetDocumentCount(const KeyRange&, const FilterPtrC&, AccessRight) const override { return {}; }
    int GetDocumentCount(const KeyRangeSet&, const FilterPtrC&, AccessRight) const override { return {}; }
    int GetDocumentCount(const DocumentQuery&) const override { return {}; }
    // The index is 0, not a negative number, although no document exists; it says nothing about
    // whether the key was found.
    int GetDocumentIndex(const DocumentDefPtrC&, const DocKey&, const BlockKey&, const FilterPtrC&,
                         const String&, AccessRight) const override
    {
        return {};
    }
    int GetDocumentIndex(const LightString&, const DocKey&, const BlockKey&, const FilterPtrC&, const String&,
                         AccessRight) const override
    {
        return {};
    }
    int GetDocumentIndexByPartialCompareIC(const LightString&, const String&, const String&,
                                           const FilterPtrC&, const String&, AccessRight, const String&,
                                           bool) const override
    {
        return {};
    }
    // Fills in nothing, so the caller sees the lock info exactly as it was passed.
    void GetDocumentLockInfo(const DocumentDefPtrC&, const DocKey&, DocumentLockInfo&) const override {}
    void GetDocumentClients(const DocKey&, vosk::InserterT<const UserID&>&, DocumentClientType) override {}
    DocumentStatusEnum GetDocumentStatus(const DocKey&) const override { return {}; }
    bool GetReverse(const DocumentRangeQuery&) const override { return {}; }
    void ReloadAllDocuments() override {}
    void RevertAllDocuments() override {}
    // The document is discarded, not stored: a later FindDocumentByKey for its key still returns
    // false.
    void SaveDocument(PersistentDocumentPtr, Markwell::XMLEncoding) override {}
    // Neither the inserter nor the error handler is called, so the selection ends as an empty one.
    void SelectDocuments(DocumentInserter&, const DocumentQuery&, const OnError&) override {}
    void SelectDocuments(DocumentProxyInserter&, DocumentProxyFactory&, const DocumentQuery&,
                         const OnError&) override
    {}
    void SetDocumentLock(const DocumentDefPtrC&, const DocKey&, EnumLockState) override {}
    Holdwell::CoPtr<IDocumentProxy> TranslateDocumentAnchor(const DocumentRangeQuery&) const override
    {
        Faulter::ThrowException("no proxies");
    }
    void UpdateDocuments(const DocumentDefPtrC&, Holdwell::AutoPtr<DocumentUpdaterBase>) override {}
    void UpdateSqlDests(const DocumentDefPtrC&, Holdwell::CoPtr<vosk::IProgress>) override {}
    void GetChangedDocumentsFromPool(DocumentArray&, DocumentArray&) override {}
    // Null, as there is no pool to guard: AddDocumentToPool keeps nothing and FindDocumentInPool
    // finds nothing. Code that locks this mutex must test the pointer first.
    Holdwell::ThreadMutex* GetDocumentPoolMutex() override { return {}; }
    void AddDocumentToPool(PersistentDocumentPtr) override {}
    void RemoveDocumentFromPool(const DocKey&) override {}
    void RemoveDocumentFromPoolReferencedObjects(const DocKey&) override {}

private:
    BenchSession* m_pSession;
};
} // namespace Private

class BenchSession : public KelmarDoc::Session, public Holdwell::RefObject
{
public:
    // The session is still under construction when it passes itself on. That works because the
    // service's constructor only stores the pointer and calls nothing on it.
    BenchSession() : m_pDocuments(new Private::BenchDocumentService(this)) {}

    int GetSessionType() const override { return 0; }
    Holdwell::CoPtr<vosk::IServiceEnvironment> GetServices() const override { return {}; }
    Holdwell::AutoPtr<KelmarDoc::DatabaseService> GetDatabaseService() const override { return {}; }
    Holdwell::AutoPtr<KelmarDoc::ConnectionService> GetConnectionService() const override { return {}; }
    // The one service that exists; the other getters return empty handles, which callers have to
    // expect.
    Holdwell::AutoPtr<KelmarDoc::DocumentService> GetDocumentService() const override { return m_pDocuments; }
    Holdwell::AutoPtr<KelmarDoc::HistoryService> GetHistoryService() const override { return {}; }
    Holdwell::AutoPtr<KelmarDoc::QueryService> GetQueryService() const override { return {}; }
    Holdwell::AutoPtr<KelmarDoc::SecurityService> GetSecurityService() const override { return {}; }

private:
    Holdwell::AutoPtr<Private::BenchDocumentService> m_pDocuments;
};

// Defined down here because converting BenchSession to its base Session needs the complete class,
// which is only declared where BenchDocument begins.
inline Holdwell::AutoPtr<KelmarDoc::Session> BenchDocument::GetSession()
{
    Holdwell::AutoPtr<KelmarDoc::Session> session;
    session.Attach(m_pSession, true);
    return session;
}

} // namespace KelmarDocBench
