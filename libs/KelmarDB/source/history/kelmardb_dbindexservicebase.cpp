/*
 * Looks up index registrations in stored settings documents and hands them out as proxy objects,
 * and carries the failure of one document in one index. Local lookups read the settings of the
 * client user, remote ones the settings under an empty user ID. Both find the named child block
 * and build a new proxy from its properties; a name that is not registered gives false and a null
 * pointer, not an exception. The exception info class wraps another one, adds the document key,
 * the index and the indexing type, and forwards its calls to the wrapped object.
 */
#include <kelmardb_dbindexservicebase.h>

#include <kelmarstorage_singularstorage.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarUser_Interfaces.h>
#include <Textura_NumberText.h>

namespace KelmarDB {

namespace {

constexpr const char* kFile = "source\\kelmardb_dbindexservicebase";

using String = DBIndexServiceBase::String;
using Storage = KelmarStorage::SingularStorage;

const String kIndexFiles(u"IndexFiles");

// The settings document of the path and user, made (unsaved) when none is stored.
KelmarStorage::SingularStoragePtr LoadSettings(vosk::IServiceEnvironment* environment, const char16_t* path,
                                               const KelmarUser::UserID& userID)
{
    // Both callers dereference the result at once, so this has to give them an object even when
    // nothing is stored.
    return Storage::Load(Storage::EnvironmentPtrC(environment, true), String(path), userID, false);
}

// The child block `name` of "IndexFiles"; false when either is missing.
bool FindRegistration(const Storage& storage, const String& name, Storage::BlockPtrC& block)
{
    // The first search fills `files`, which the second one takes as the parent, so the two cannot
    // change places.
    Storage::BlockPtrC files;
    return storage.FindBlockByPath(kIndexFiles, files, Storage::BlockPtrC()) &&
           storage.FindChildBlockByName(name, block, files);
}

} // namespace

DBIndexServiceBase::DBIndexServiceBase(vosk::IServiceEnvironment* environment)
    : KelmarIdxStream::IndexServiceBase(environment)
{}

DBIndexServiceBase::~DBIndexServiceBase() = default;

HRESULT DBIndexServiceBase::QueryInterface_(REFIID iid, void** object)
{
    // The class's own interface is tried first; the base class decides the result for any other
    // iid.
    if (Holdwell::AnswerInterface<DBIndexServiceBase>(iid, this, object))
        return S_OK;
    return KelmarIdxStream::IndexServiceBase::QueryInterface_(iid, object);
}

KelmarUser::UserID DBIndexServiceBase::GetClientUserID() const
{
    return m_pEnv->GetService<KelmarUser::IClientAgent>()->GetClientUserID();
}

// ---- registrations ------------------------------------------------------------------------

bool DBIndexServiceBase::FindLocalIndexInfo(const String& name,
                                            Holdwell::CoPtr<KelmarIdx::ILocalIndexProxy>& out) const
{
    // The settings are those of the client user, so the same name can lead to another path for
    // another user.
    const KelmarStorage::SingularStoragePtr storage =
        LoadSettings(m_pEnv, u"LocalIndexes", GetClientUserID());
    Storage::BlockPtrC block;
    if (!FindRegistration(*storage, name, block)) {
        // A proxy left in `out` by an earlier call is dropped, so it cannot be taken for the
        // result of this one.
        out = nullptr;
        return false;
    }
    out = Holdwell::CoPtr<KelmarIdx::ILocalIndexProxy>(KelmarIdx::LocalIndexProxy::Create(
        storage->GetProperty(u"Path", block), name, storage->GetProperty(u"IndexDefID", block),
        storage->GetProperty(u"Description", block)));
    return true;
}

bool DBIndexServiceBase::FindRemoteIndexInfo(const String& name,
                                             Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>& out) const
{
    // The empty user ID makes the result independent of the client, unlike the lookup in
    // FindLocalIndexInfo.
    const KelmarStorage::SingularStoragePtr storage = LoadSettings(m_pEnv, u"Indexes", KelmarUser::UserID());
    Storage::BlockPtrC block;
    if (!FindRegistration(*storage, name, block)) {
        out = nullptr;
        return false;
    }
    const String liveText = storage->GetProperty(u"Live", block);
    bool live = false;
    // Text that does not read as a boolean counts as not live. The assignment also covers a
    // GetBool that fails after it has written to `live`.
    if (!Textura::StringIteratorT<char16_t>(liveText.c_str(), liveText.Length()).GetBool(live))
        live = false;
    out = Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>(KelmarIdx::RemoteIndexProxy::Create(
        name, storage->GetProperty(u"IndexDefID", block), storage->GetProperty(u"Description", block), live));
    return true;
}

// ---- the failure of one document in one index ---------------------------------------------

IndexDocumentExceptionInfo::IndexDocumentExceptionInfo(Faulter::ExceptionInfoPtr info,
                                                       const KelmarDef::DocKey& key,
                                                       Holdwell::CoPtrC<KelmarIdx::IIndexProxy> index,
                                                       IndexingTypeEnum type)
    : m_pInfo(std::move(info)), m_DocKey(key), m_pIndex(std::move(index)), m_IndexingType(type)
{
    // The forwarding methods below use m_pInfo without a test, so a null must be stopped here. The
    // member is tested because `info` has already been moved from.
    if (m_pInfo.IsNull())
        Faulter::ThrowAssertException("!pExceptionInfo.IsEmpty()", kFile, __LINE__);
}

IndexDocumentExceptionInfo::~IndexDocumentExceptionInfo() = default;

const char* IndexDocumentExceptionInfo::GetMessage() const
{
    return m_pInfo->GetMessage();
}

int IndexDocumentExceptionInfo::GetMessage(char* buffer, int bufferSize) const
{
    return m_pInfo->GetMessage(buffer, bufferSize);
}

int IndexDocumentExceptionInfo::GetMessageLength() const
{
    return m_pInfo->GetMessageLength();
}

bool IndexDocumentExceptionInfo::IsAbortException() const
{
    return m_pInfo->IsAbortException();
}

void IndexDocumentExceptionInfo::Write(Faulter::WriteStreamPtr stream) const
{
    m_pInfo->Write(std::move(stream));
}

} // namespace KelmarDB
