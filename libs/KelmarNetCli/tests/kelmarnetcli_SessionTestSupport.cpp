// The recording document service of the session tests.
#include "kelmarnetcli_SessionTestSupport.h"

#include <kelmardoc_documentproxy.h>
#include <kelmardoc_xmldocreader.h>

namespace KelmarNetCliTest {
namespace {

using namespace KelmarDoc;

class RecordingDocuments : public KelmarDoc::DocumentService, public Holdwell::RefObject
{
public:
    explicit RecordingDocuments(Journal& journal) : m_pJournal(&journal) {}
    ~RecordingDocuments() override { m_pJournal->push_back("documents released"); }

    bool CanChangeDocumentLock(const DocKey& key, bool isNew, const UserID& userID,
                               KelmarSecurity::AccessInfo* info) const override
    {
        return {};
    }
    bool CanDeleteDocument(const DocKey& key, bool isNew, const UserID& userID,
                           KelmarSecurity::AccessInfo* info) const override
    {
        return {};
    }
    bool CanReadDocument(const DocKey& key, bool isNew, const UserID& userID,
                         KelmarSecurity::AccessInfo* info) const override
    {
        return {};
    }
    bool CanSaveDocument(const DocKey& key, bool isNew, const UserID& userID,
                         KelmarSecurity::AccessInfo* info) const override
    {
        return {};
    }
    void CheckCanDeleteDocument(const DocKey& key, bool isNew) const override {}
    void CheckCanReadDocument(const DocKey& key, bool isNew) const override {}
    void DoAfterCloseDocument(Holdwell::AutoPtrC<Document> document) const override {}
    PersistentDocumentPtr CreateDocument() const override { return {}; }
    PersistentDocumentPtr CreateDocument(const DocumentDefPtrC& documentDef) const override { return {}; }
    PersistentDocumentPtr CreateDocument(const DocumentDefPtrC& documentDef, const DocKey& key) const override
    {
        return {};
    }
    Holdwell::AutoPtr<XMLDocReader> CreateXMLDocReader() override { return {}; }
    Holdwell::CoPtr<IKeyRangeProcessor> CreateDocumentLockStateProcessor(EnumLockState state,
                                                                         bool force) override
    {
        return {};
    }
    Holdwell::CoPtr<IKeyRangeProcessor> CreateDocumentStatusProcessor(DocumentStatusEnum status, bool forced,
                                                                      bool flag) override
    {
        return {};
    }
    void DeleteDocument(const DocumentDefPtrC& documentDef, const DocKey& key) override {}
    void DiscardCache() const override { m_pJournal->push_back("documents DiscardCache"); }
    void DiscardLockData() const override {}
    bool DocumentExists(const DocumentDefPtrC& documentDef, const DocKey& key, bool pattern) const override
    {
        return {};
    }
    bool FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key, PersistentDocumentPtr& out,
                           StringArrayPtr messages, bool checkRead) override
    {
        return {};
    }
    bool FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key, PersistentDocumentPtrC& out,
                           StringArrayPtr messages, bool checkRead) const override
    {
        return {};
    }
    bool FindDocumentInPool(const DocKey& key, PersistentDocumentPtr& out) override { return {}; }
    bool FindDocumentInPool(const DocKey& key, PersistentDocumentPtrC& out) const override { return {}; }
    bool FindMaxDocKey(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                       DocKey& out) const override
    {
        return {};
    }
    bool FindMinDocKey(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                       DocKey& out) const override
    {
        return {};
    }
    bool FindDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                              DocumentLockInfo& out) const override
    {
        return {};
    }
    int GetDocumentCount(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                         AccessRight right) const override
    {
        return {};
    }
    int GetDocumentCount(const LightString& documentType, const FilterPtrC& filter,
                         AccessRight right) const override
    {
        return {};
    }
    int GetDocumentCount(const KeyRange& range, const FilterPtrC& filter, AccessRight right) const override
    {
        return {};
    }
    int GetDocumentCount(const KeyRangeSet& ranges, const FilterPtrC& filter,
                         AccessRight right) const override
    {
        return {};
    }
    int GetDocumentCount(const DocumentQuery& query) const override { return {}; }
    int GetDocumentIndex(const DocumentDefPtrC& documentDef, const DocKey& docKey, const BlockKey& blockKey,
                         const FilterPtrC& filter, const String& order, AccessRight right) const override
    {
        return {};
    }
    int GetDocumentIndex(const LightString& documentType, const DocKey& docKey, const BlockKey& blockKey,
                         const FilterPtrC& filter, const String& order, AccessRight right) const override
    {
        return {};
    }
    int GetDocumentIndexByPartialCompareIC(const LightString& documentType, const String& column,
                                           const String& value, const FilterPtrC& filter, const String& text1,
                                           AccessRight right, const String& text2, bool flag) const override
    {
        return {};
    }
    void GetDocumentLockInfo(const DocumentDefPtrC& documentDef, const DocKey& key,
                             DocumentLockInfo& out) const override
    {}
    void GetDocumentClients(const DocKey& key, vosk::InserterT<const UserID&>& out,
                            DocumentClientType type) override
    {}
    DocumentStatusEnum GetDocumentStatus(const DocKey& key) const override { return {}; }
    bool GetReverse(const DocumentRangeQuery& query) const override { return {}; }
    Holdwell::AutoPtr<Session> GetSession() override { return {}; }
    Holdwell::AutoPtrC<Session> GetSession() const override { return {}; }
    void ReloadAllDocuments() override {}
    void RevertAllDocuments() override {}
    void SaveDocument(PersistentDocumentPtr document, Markwell::XMLEncoding encoding) override {}
    void SelectDocuments(DocumentInserter& inserter, const DocumentQuery& query,
                         const OnError& onError) override
    {}
    void SelectDocuments(DocumentProxyInserter& inserter, DocumentProxyFactory& factory,
                         const DocumentQuery& query, const OnError& onError) override
    {}
    void SetDocumentLock(const DocumentDefPtrC& documentDef, const DocKey& key, EnumLockState state) override
    {}
    Holdwell::CoPtr<IDocumentProxy> TranslateDocumentAnchor(const DocumentRangeQuery& query) const override
    {
        return {};
    }
    void UpdateDocuments(const DocumentDefPtrC& documentDef,
                         Holdwell::AutoPtr<DocumentUpdaterBase> updater) override
    {}
    void UpdateSqlDests(const DocumentDefPtrC& documentDef,
                        Holdwell::CoPtr<vosk::IProgress> progress) override
    {}
    void GetChangedDocumentsFromPool(DocumentArray& changed, DocumentArray& created) override {}
    Holdwell::ThreadMutex* GetDocumentPoolMutex() override { return {}; }
    void AddDocumentToPool(PersistentDocumentPtr document) override {}
    void RemoveDocumentFromPool(const DocKey& key) override {}
    void RemoveDocumentFromPoolReferencedObjects(const DocKey& key) override {}

private:
    Journal* m_pJournal;
};

} // namespace

Holdwell::AutoPtr<KelmarDoc::DocumentService> CreateRecordingDocuments(Journal& journal)
{
    return Holdwell::AutoPtr<KelmarDoc::DocumentService>(
        new Holdwell::AutoObjectBase<RecordingDocuments>(journal));
}

} // namespace KelmarNetCliTest
