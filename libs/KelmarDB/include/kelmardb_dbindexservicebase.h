// What every index service of an SQL store shares, the two-tier session's and the
// document server's alike: the default word lists, index objects that are watched
// for closing, and the registrations of indexes in the settings storage.
//
// Registrations (settings documents found by path and user id):
//
//   | document       | user id               | block        | one child per index | properties |
//   |----------------|-----------------------|--------------|---------------------|-------------------------------------|
//   | "LocalIndexes" | the client's user id  | "IndexFiles" | name = index ID     | "Path", "IndexDefID",
//   "Description" | | "Indexes"      | empty: every user's   | "IndexFiles" | name = index ID     |
//   "IndexDefID", "Description", "Live" |
//
// The word lists are read from files whose names the virtual getters give; the
// defaults are bare names, resolved against the process's current folder. A list
// that is not there is no error and adds nothing.
//
// The service lock guards the word-list loaders and whatever a derived service keeps
// of open indexes. Index objects are made thread-safe exactly when the service's own
// count is. The environment owns the service; the service keeps it without a
// reference.
#pragma once

#include <kelmardoc_indexservice.h>

#include <Faulter_ExceptionInfo.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarDef_Keys.h>
#include <KelmarIdxStream_Index.h>
#include <KelmarUser_IDs.h>
#include <Textura_LightString.h>
#include <ZEPT_Notifications.h>
#include <vosk_Inserters.h>
#include <vosk_ServiceEnvironment.h>

#include <platform/com.h>

namespace KelmarDB {

class DBIndexServiceBase : public Holdwell::UnknownImplBase, public KelmarDoc::IIndexService
{
public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;
    using IndexPtr = Holdwell::CoPtr<KelmarIdxStream::Index>;
    using SynonymSetPtr = Holdwell::AutoPtr<KelmarIdx::SynonymSet>;
    using WordInserter = vosk::InserterT_<const String&>;

    explicit DBIndexServiceBase(vosk::IServiceEnvironment* environment);
    ~DBIndexServiceBase() override;
    DBIndexServiceBase(const DBIndexServiceBase&) = delete;
    DBIndexServiceBase& operator=(const DBIndexServiceBase&) = delete;

    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // ---- KelmarDoc::IIndexService: the word lists
    void LoadDefaultPositiveWords(KelmarDoc::WordSet& words) const override;
    void LoadDefaultStopWords(KelmarDoc::WordSet& words) const override;
    // An empty pointer fails the assertion "!pSynonymSet.IsEmpty()".
    void LoadDefaultSynonymSet(SynonymSetPtr& synonyms) const override;

    // The document in every local index, or its key out of every one; the first
    // failure is raised as an IndexDocumentExceptionInfo.
    virtual void IndexDocument(Holdwell::AutoPtrC<KelmarDoc::Document> document) = 0;
    virtual void UnindexDocument(const KelmarDef::DocKey& key) = 0;

    // A new index object, already watched for its closing.
    IndexPtr CreateIndex() const;
    // Links the service to the index's closing broadcast.
    void RegisterIndexReceiver(const IndexPtr& index) const;
    bool IsThreadSafe() const { return Holdwell::UnknownImplBase::IsThreadSafe(); }

    virtual String GetDefaultStopWordsFileName() const;
    virtual String GetDefaultPositiveWordsFileName() const;
    virtual String GetDefaultSynonymSetFileName() const;
    // True when the file was there and was read into the inserter; the readers'
    // errors (malformed XML, a duplicate synonym) reach the caller.
    bool LoadStopWords(const LightString& fileName, WordInserter words) const;
    bool LoadPositiveWords(const LightString& fileName, WordInserter words) const;
    bool LoadSynonymSet(const LightString& fileName, const SynonymSetPtr& synonyms) const;

    // The registration of `name` for the client's user (local) or for everyone
    // (remote), as stored; false with `out` emptied when there is none.
    bool FindLocalIndexInfo(const String& name, Holdwell::CoPtr<KelmarIdx::ILocalIndexProxy>& out) const;
    bool FindRemoteIndexInfo(const String& name, Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>& out) const;

    // The handler of the closing broadcast: unlinks the service from the index and
    // hands it to DoAfterIndexClose.
    void Index_AfterClose(const ZEPT::Notifications::Message& message);

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;
    virtual IndexPtr CreateIndex_() const;
    // Called on the closing thread, inside the index's broadcast; does nothing here.
    virtual void DoAfterIndexClose(const IndexPtr& index);

    // The environment's definition set (its unsupported-service error without one).
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const;
    // The client's user id, from the environment's client agent.
    KelmarUser::UserID GetClientUserID() const;

    mutable Holdwell::ThreadMutex m_Mutex;
    mutable ZEPT::Notifications::Receiver m_Receiver;
    vosk::IServiceEnvironment* const m_pEnv;
};

// The failure of indexing or unindexing one document in one index. Its message,
// abort flag and written form are those of the wrapped failure.
class IndexDocumentExceptionInfo : public Faulter::CountedImplT<Faulter::IExceptionInfo>
{
public:
    enum IndexingTypeEnum
    {
        itIndex = 0,
        itUnindex = 1,
    };

    // Starts with one reference, the creator's: raising it hands that one on.
    IndexDocumentExceptionInfo(Faulter::ExceptionInfoPtr info, const KelmarDef::DocKey& key,
                               Holdwell::CoPtrC<KelmarIdx::IIndexProxy> index, IndexingTypeEnum type);

    const char* GetMessage() const override;
    int GetMessage(char* buffer, int bufferSize) const override;
    int GetMessageLength() const override;
    bool IsAbortException() const override;
    void Write(Faulter::WriteStreamPtr stream) const override;

    int GetRefCount() const { return GetRefCount_(); }
    Faulter::ExceptionInfoPtr GetExceptionInfo() const { return m_pInfo; }
    KelmarDef::DocKey GetDocKey() const { return m_DocKey; }
    Holdwell::CoPtrC<KelmarIdx::IIndexProxy> GetIndexProxy() const { return m_pIndex; }
    IndexingTypeEnum GetIndexingType() const { return m_IndexingType; }

protected:
    ~IndexDocumentExceptionInfo() override;

private:
    const Faulter::ExceptionInfoPtr m_pInfo;
    const KelmarDef::DocKey m_DocKey;
    const Holdwell::CoPtrC<KelmarIdx::IIndexProxy> m_pIndex;
    const IndexingTypeEnum m_IndexingType;
};

} // namespace KelmarDB

PLATFORM_DEFINE_UUID(KelmarDB::DBIndexServiceBase, 0x2056FA0B, 0x772D, 0x48BD, 0xB2, 0x79, 0xBE, 0x9C, 0x17,
                     0x4B, 0xED, 0xF3);
