#include <kelmardb_dbindexservicebase.h>

#include <kelmarstorage_singularstorage.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarIdxStream_IndexValue.h>
#include <KelmarIdx_SynonymsXML.h>
#include <KelmarIdx_WordListsXML.h>
#include <KelmarUser_Interfaces.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Pathwise_Files.h>
#include <Textura_NumberText.h>
#include <ZEPT_Value.h>
#include <vosk_HashTables.h>
#include <vosk_Strings.h>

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
    return Storage::Load(Storage::EnvironmentPtrC(environment, true), String(path), userID, false);
}

// The child block `name` of "IndexFiles"; false when either is missing.
bool FindRegistration(const Storage& storage, const String& name, Storage::BlockPtrC& block)
{
    Storage::BlockPtrC files;
    return storage.FindBlockByPath(kIndexFiles, files, Storage::BlockPtrC()) &&
           storage.FindChildBlockByName(name, block, files);
}

// Under the service lock: false when the file is not there, else the list read into
// the target.
template <class Reader, class Target>
bool ReadList(Holdwell::ThreadMutex& mutex, const Textura::LightStringT<char16_t>& fileName,
              const Target& target)
{
    const Loomtrace::DbgThreadMutexLock lock(&mutex, kFile, __LINE__);
    if (!Pathwise::FileExists(fileName))
        return false;
    Reader reader(false);
    reader.ReadFromURL(String(fileName), target);
    return true;
}

void CheckSynonymSet(const DBIndexServiceBase::SynonymSetPtr& synonyms)
{
    if (synonyms.IsNull())
        Faulter::ThrowAssertException("!pSynonymSet.IsEmpty()", kFile, __LINE__);
}

} // namespace

DBIndexServiceBase::DBIndexServiceBase(vosk::IServiceEnvironment* environment)
    : m_Mutex(true), m_pEnv(environment)
{
    ZEPT::Notifications::MessageHandler handler;
    handler.Bind<DBIndexServiceBase, &DBIndexServiceBase::Index_AfterClose>(this);
    m_Receiver.RegisterMessageHandler(KelmarIdxStream::MID_KELMARIDXSTREAM_INDEX_CLOSED, handler, true);
}

DBIndexServiceBase::~DBIndexServiceBase()
{
    // No broadcast may reach the handler of a service that is going.
    m_Receiver.UnlinkAllBroadcasters();
}

HRESULT DBIndexServiceBase::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<KelmarDoc::IIndexService>(iid, this, object) ||
        Holdwell::AnswerInterface<DBIndexServiceBase>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- index objects ------------------------------------------------------------------------

DBIndexServiceBase::IndexPtr DBIndexServiceBase::CreateIndex_() const
{
    return KelmarIdxStream::Index::Create(IsThreadSafe());
}

DBIndexServiceBase::IndexPtr DBIndexServiceBase::CreateIndex() const
{
    const IndexPtr index = CreateIndex_();
    RegisterIndexReceiver(index);
    return index;
}

void DBIndexServiceBase::RegisterIndexReceiver(const IndexPtr& index) const
{
    index->RegisterReceiver_Changed(&m_Receiver, true);
}

void DBIndexServiceBase::Index_AfterClose(const ZEPT::Notifications::Message& message)
{
    IndexPtr index;
    ZEPT::Convert(index, message.value);
    if (index.IsNull())
        return;
    index->RegisterReceiver_Changed(&m_Receiver, false);
    DoAfterIndexClose(index);
}

void DBIndexServiceBase::DoAfterIndexClose(const IndexPtr&) {}

// ---- the environment ----------------------------------------------------------------------

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> DBIndexServiceBase::GetDefinitionSet() const
{
    return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(m_pEnv->GetService<KelmarDef::IDefinitionSet>());
}

KelmarUser::UserID DBIndexServiceBase::GetClientUserID() const
{
    return m_pEnv->GetService<KelmarUser::IClientAgent>()->GetClientUserID();
}

// ---- word lists ---------------------------------------------------------------------------

String DBIndexServiceBase::GetDefaultStopWordsFileName() const
{
    return String(u"StopWords.xml");
}

String DBIndexServiceBase::GetDefaultPositiveWordsFileName() const
{
    return String(u"PositiveWords.xml");
}

String DBIndexServiceBase::GetDefaultSynonymSetFileName() const
{
    return String(u"SynonymSetWords.xml");
}

void DBIndexServiceBase::LoadDefaultStopWords(KelmarDoc::WordSet& words) const
{
    vosk::HashTableInserterT<String, vosk::HashTableTraits_String<String, true>> inserter(&words);
    LoadStopWords(GetDefaultStopWordsFileName(), WordInserter(inserter));
}

void DBIndexServiceBase::LoadDefaultPositiveWords(KelmarDoc::WordSet& words) const
{
    vosk::HashTableInserterT<String, vosk::HashTableTraits_String<String, true>> inserter(&words);
    LoadPositiveWords(GetDefaultPositiveWordsFileName(), WordInserter(inserter));
}

void DBIndexServiceBase::LoadDefaultSynonymSet(SynonymSetPtr& synonyms) const
{
    CheckSynonymSet(synonyms);
    LoadSynonymSet(GetDefaultSynonymSetFileName(), synonyms);
}

bool DBIndexServiceBase::LoadStopWords(const LightString& fileName, WordInserter words) const
{
    return ReadList<KelmarIdx::XMLStopWordsReader>(m_Mutex, fileName, words);
}

bool DBIndexServiceBase::LoadPositiveWords(const LightString& fileName, WordInserter words) const
{
    return ReadList<KelmarIdx::XMLPositiveWordsReader>(m_Mutex, fileName, words);
}

bool DBIndexServiceBase::LoadSynonymSet(const LightString& fileName, const SynonymSetPtr& synonyms) const
{
    CheckSynonymSet(synonyms);
    return ReadList<KelmarIdx::XMLSynonymSetReader>(m_Mutex, fileName, synonyms);
}

// ---- registrations ------------------------------------------------------------------------

bool DBIndexServiceBase::FindLocalIndexInfo(const String& name,
                                            Holdwell::CoPtr<KelmarIdx::ILocalIndexProxy>& out) const
{
    const KelmarStorage::SingularStoragePtr storage =
        LoadSettings(m_pEnv, u"LocalIndexes", GetClientUserID());
    Storage::BlockPtrC block;
    if (!FindRegistration(*storage, name, block)) {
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
    const KelmarStorage::SingularStoragePtr storage = LoadSettings(m_pEnv, u"Indexes", KelmarUser::UserID());
    Storage::BlockPtrC block;
    if (!FindRegistration(*storage, name, block)) {
        out = nullptr;
        return false;
    }
    const String liveText = storage->GetProperty(u"Live", block);
    bool live = false;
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
