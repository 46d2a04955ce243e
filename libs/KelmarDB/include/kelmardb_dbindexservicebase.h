// What every index service of an SQL store shares, the two-tier session's and the
// document server's alike: on top of the word lists and the watched index objects of
// every store's index service, the registrations of indexes in the settings storage.
//
// Registrations (settings documents found by path and user id):
//
//   | document       | user id              | block        | one child per index |
//   |----------------|----------------------|--------------|---------------------|
//   | "LocalIndexes" | the client's user id | "IndexFiles" | name = index ID     |
//   | "Indexes"      | empty: every user's  | "IndexFiles" | name = index ID     |
//
// A local registration holds "Path", "IndexDefID" and "Description"; a remote one
// "IndexDefID", "Description" and "Live".
#pragma once

#include <Faulter_ExceptionInfo.h>
#include <KelmarIdxStream_IndexServiceBase.h>
#include <KelmarUser_IDs.h>

#include <platform/com.h>

namespace KelmarDB {

class DBIndexServiceBase : public KelmarIdxStream::IndexServiceBase
{
public:
    explicit DBIndexServiceBase(vosk::IServiceEnvironment* environment);
    ~DBIndexServiceBase() override;

    using KelmarIdxStream::IndexServiceBase::AddRef;
    using KelmarIdxStream::IndexServiceBase::QueryInterface;
    using KelmarIdxStream::IndexServiceBase::Release;

    // The registration of `name` for the client's user (local) or for everyone
    // (remote), as stored; false with `out` emptied when there is none.
    bool FindLocalIndexInfo(const String& name, Holdwell::CoPtr<KelmarIdx::ILocalIndexProxy>& out) const;
    bool FindRemoteIndexInfo(const String& name, Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>& out) const;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

    // The client's user id, from the environment's client agent.
    KelmarUser::UserID GetClientUserID() const;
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
