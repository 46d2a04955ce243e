#include "store/kelmarfile_resources.h"

#include <kelmarfile_filekeygenerators.h>
#include <kelmarfile_filekeyservice.h>
#include <kelmarfile_keyrangeprocessor.h>

#include <kelmardoc_block.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_Keys.h>
#include <KelmarDef_LogonEvents.h>
#include <KelmarDef_Segment.h>
#include <KelmarUser_Functions.h>
#include <KelmarUser_Interfaces.h>
#include <Loomtrace_ThreadDebugger.h>
#include <vosk_HashMaps.h>
#include <vosk_HashTables.h>

#include <atomic>

namespace KelmarFile {

namespace {

constexpr const char* kFile = "source\\kelmarfile_filekeyservice";

using String = Textura::StringT<char16_t>;
using BlockKey = KelmarDef::BlockKey;
using UserID = KelmarUser::UserID;
using SegmentGeneratorPtr = Holdwell::CoPtr<KelmarDoc::ISegmentKeyGenerator>;

std::atomic<SegmentKeyGeneratorFactory> g_factory{nullptr};

[[noreturn]] void NotImplemented(const char* name)
{
    Faulter::ThrowException("FileKeyService::%s is not implemented", name);
}

// The segment id of a key: its first eight characters without trailing blanks.
String SegmentOf(const BlockKey& key)
{
    return key.GetType();
}

#define KELMARFILE_KEYS_LOCK() const Loomtrace::DbgThreadMutexLock keysLock(&m_Mutex, kFile, __LINE__)

class FileKeyService : public Holdwell::UnknownImplBase,
                       public KelmarDoc::IKeyGenerator,
                       public KelmarDoc::ILocalKeyService,
                       public KelmarDef::ILogonEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    using SegmentPtrC = KelmarDoc::ILocalKeyService::SegmentPtrC;

    explicit FileKeyService(vosk::IServiceEnvironment* environment)
        : m_pEnvironment(environment), m_Processor(environment), m_Mutex(true)
    {}

    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IKeyGenerator>(iid, this, object) ||
            Holdwell::AnswerInterface<KelmarDoc::ILocalKeyService>(iid, this, object) ||
            Holdwell::AnswerInterface<KelmarDef::ILogonEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

    // ---- IKeyGenerator
    BlockKey GenerateKey(const String& segmentID) override
    {
        KELMARFILE_KEYS_LOCK();
        const SegmentGeneratorPtr generator = Generator_(segmentID);
        const KelmarDoc::SessionPtr session = m_pEnvironment->GetService<KelmarDoc::ISession>()->GetSession();
        const BlockKey key = generator->GenerateKey(RepresentedUser_(ClientUser_()));
        const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions(
            m_pEnvironment->GetService<KelmarDef::IDefinitionSet>());
        for (auto it = definitions->GetDocumentDefsIterator(); !it.AtEnd(); it.Next()) {
            const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef(it.c_At());
            if (documentDef->GetRootBlockDef()->GetSegmentID() != segmentID)
                continue;
            const KelmarDef::DocKey docKey = KelmarDef::RootBlockKeyToDocKey(key, documentDef);
            const auto keyService = m_pEnvironment->FindService<KelmarDoc::IKeyService>();
            const bool ignoreSuffixes = !keyService.IsNull() && keyService->GetIgnoreKeySuffixes();
            if (session->GetDocumentService()->DocumentExists(documentDef, docKey, ignoreSuffixes))
                Faulter::ThrowException(Private::LoadStringW(Private::IDS_COULD_NOT_CREATE_DOC_EXISTS,
                                                             "IDS_COULD_NOT_CREATE_DOC_EXISTS")
                                            .c_str(),
                                        docKey.GetText().SQuote());
        }
        return key;
    }

    void LockReturnKey(const BlockKey& key) override
    {
        KELMARFILE_KEYS_LOCK();
        m_ReturnLocked.Add(key);
    }

    void MarkKeyUsed(const BlockKey& key) override
    {
        KELMARFILE_KEYS_LOCK();
        if (key.IsEmpty())
            Faulter::ThrowAssertException("!key.IsEmpty()", kFile, __LINE__);
        Generator_(SegmentOf(key))->ExcludeUsedKeyRange(ClientUser_(), KelmarDoc::KeyRange(key, key));
    }

    void ReturnKey(const BlockKey& key) override
    {
        KELMARFILE_KEYS_LOCK();
        if (key.IsEmpty() || m_ReturnLocked.Contains(key))
            return;
        const Holdwell::CoPtr<KelmarUser::IClientAgent> agent =
            m_pEnvironment->GetService<KelmarUser::IClientAgent>();
        ReturnKeyRange(SegmentOf(key), agent->GetClientSessionID(), agent->GetClientUserID(),
                       KelmarDoc::KeyRange(key, key));
    }

    void ReturnBlockKeys(const Holdwell::AutoPtrC<KelmarDoc::Block>& block, bool includeDescendants) override
    {
        if (block.IsNull())
            Faulter::ThrowAssertException("!pBlock.IsEmpty()", kFile, __LINE__);
        ReturnKey(block->GetKey());
        if (!includeDescendants)
            return;
        KelmarDoc::BlockKeyArray keys;
        block->CollectDescendantBlockKeys(keys);
        for (int i = 0; i < keys.Count(); ++i)
            ReturnKey(keys[i]);
    }

    void UnlockReturnKey(const BlockKey& key) override
    {
        KELMARFILE_KEYS_LOCK();
        m_ReturnLocked.Remove(key);
    }

    // ---- ILocalKeyService
    KelmarDoc::KeyRangePtr AllocateKeyRange(const KelmarDoc::UserKeyRange& range, bool activate,
                                            Faulter::ExceptionInfoPtr& error) override
    {
        KELMARFILE_KEYS_LOCK();
        return m_Processor.AllocateUserKeyRange(range, activate, error);
    }

    bool CanAllocateKeyRange(const SegmentPtrC& segment, const String& suffix) override
    {
        CheckSegment_(segment, __LINE__);
        KELMARFILE_KEYS_LOCK();
        return m_Processor.CanAllocateKeyRange(segment, suffix);
    }

    void ScanUsedKeys(const SegmentPtrC& segment, const KelmarDoc::ScanProgressEvent& progress) override
    {
        CheckSegment_(segment, __LINE__);
        KELMARFILE_KEYS_LOCK();
        m_Scanned.Remove(segment->GetID());
        m_Processor.CollectUsedKeys(segment, progress);
    }

    void DeleteKeyRange(const KelmarDoc::UserKeyRange& range) override
    {
        if (range.IsEmpty())
            Faulter::ThrowAssertException("!keyRange.IsEmpty()", kFile, __LINE__);
        KELMARFILE_KEYS_LOCK();
        m_Processor.DeleteReservedKeyRange(range);
    }

    void DeleteUserKeyRanges(const UserID& userID) override
    {
        KELMARFILE_KEYS_LOCK();
        m_Processor.DeleteAllReservedKeyRanges(userID);
    }

    void ReleaseKeyGenerators() override
    {
        KELMARFILE_KEYS_LOCK();
        if (m_pEnvironment->GetService<KelmarDoc::ISession>()->GetSession()->IsLoggedOn())
            FlushAll_();
        m_Generators.RemoveAll();
    }

    bool FindKeyRangeByDocKey(const KelmarDef::DocKey&, KelmarDoc::UserKeyRange&, bool) override
    {
        NotImplemented("FindKeyRangeByDocKey");
    }

    bool FindUserKeyRanges(const UserID&, KelmarDoc::UserKeyRangePtrArray&, bool) override
    {
        KELMARFILE_KEYS_LOCK();
        NotImplemented("FindUserKeyRanges_");
    }

    bool FindUserKeyRanges(const UserID&, const String& blockType, KelmarDoc::UserKeyRangePtrArray& ranges,
                           bool) override
    {
        KELMARFILE_KEYS_LOCK();
        if (blockType.IsEmpty()) {
            ranges.RemoveAll();
            return false;
        }
        NotImplemented("FindUserKeyRanges_");
    }

    bool GetIgnoreKeySuffixes() const override { return m_Processor.GetIgnoreKeySuffixes(); }

    KelmarDoc::KeyRangePtr GetKeyRange(const String& blockType, const UserID& userID,
                                       const String& contextName, int count) override
    {
        KELMARFILE_KEYS_LOCK();
        return Generator_(blockType)->GenerateKeyRange(RepresentedUser_(userID), contextName, count);
    }

    bool IsKeyRangeUsed(const KelmarDoc::KeyRange&) override { return false; }

    bool FindUsedKeyRange(const KelmarDoc::KeyRange&, KelmarDoc::KeyRange&) override { return false; }

    bool ProposeNewKeyRange(const UserID& userID, const SegmentPtrC& segment, int count, const String& suffix,
                            KelmarDoc::UserKeyRangePtr& range) override
    {
        KELMARFILE_KEYS_LOCK();
        return m_Processor.AllocateKeyRange(userID, segment, count, suffix, range);
    }

    void ActivateKeyRange(const KelmarDoc::UserKeyRange& range) override
    {
        if (range.IsEmpty())
            Faulter::ThrowAssertException("!keyRange.IsEmpty()", kFile, __LINE__);
        KELMARFILE_KEYS_LOCK();
        m_Processor.MakeKeyRangeActive(range);
    }

    void ReturnKeyRange(const String& blockType, const String&, const UserID& userID,
                        const KelmarDoc::KeyRange& range) override
    {
        KELMARFILE_KEYS_LOCK();
        Generator_(blockType)->ReturnKeyRange(userID, range);
    }

    void SetCurrentKeyForKeyRange(const KelmarDoc::UserKeyRange& range, const KelmarDef::DocKey& key) override
    {
        m_Processor.SetCurrentKeyForKeyRange(range, key);
    }

    void SetUserKeyRanges(const UserID&, const KelmarDoc::UserKeyRangePtrArray&) override
    {
        NotImplemented("SetUserKeyRanges");
    }

    bool IsScannedForUsedKeys(const SegmentPtrC& segment) override
    {
        CheckSegment_(segment, __LINE__);
        KELMARFILE_KEYS_LOCK();
        bool scanned = false;
        if (m_Scanned.Lookup(segment->GetID(), scanned))
            return scanned;
        return m_Processor.UsedKeysCollectedFromDatabase(segment);
    }

    // The service's own: a file store finds no range of a document key.
    virtual bool FindUserKeyRangeByDocKey(const KelmarDef::DocKey&, KelmarDoc::UserKeyRange&)
    {
        NotImplemented("FindUserKeyRangeByDocKey");
    }

    // ---- ILogonEvents
    void AfterLogon() override { m_pEnvironment->GetService<KelmarDoc::ISession>(); }

    void AfterLogoff() override
    {
        KELMARFILE_KEYS_LOCK();
        m_Scanned.RemoveAll();
    }

    void BeforeLogon() override {}

    void BeforeLogoff() override
    {
        KELMARFILE_KEYS_LOCK();
        FlushAll_();
    }

protected:
    ~FileKeyService() override = default;

private:
    static void CheckSegment_(const SegmentPtrC& segment, int line)
    {
        if (segment.IsNull())
            Faulter::ThrowAssertException("!pSegment.IsEmpty()", kFile, line);
    }

    UserID ClientUser_() const
    {
        return m_pEnvironment->GetService<KelmarUser::IClientAgent>()->GetClientUserID();
    }

    UserID RepresentedUser_(const UserID& userID) const
    {
        return KelmarUser::GetRepresentedUser(
            KelmarUser::UserServicePtrC(m_pEnvironment->GetService<KelmarUser::IUserService>()), userID);
    }

    SegmentGeneratorPtr Generator_(const String& segmentID)
    {
        SegmentGeneratorPtr generator;
        if (m_Generators.Lookup(segmentID, generator))
            return generator;
        const bool common = KelmarDef::IsCommonKeyRange(segmentID);
        if (const SegmentKeyGeneratorFactory factory = g_factory.load())
            generator = factory(m_pEnvironment, segmentID, common);
        else if (common)
            generator = CreateFileCommonKeyGenerator(m_pEnvironment, segmentID, false);
        else
            generator = CreateFileMultiUserKeyGenerator(m_pEnvironment, segmentID, false);
        m_Generators.Set(segmentID, generator);
        return generator;
    }

    void FlushAll_()
    {
        for (vosk::HashMapIteratorT<String, SegmentGeneratorPtr> it(&m_Generators); !it.AtEnd(); it.Next())
            it.cref_At().second->Flush();
    }

    vosk::IServiceEnvironment* m_pEnvironment;
    KeyRangeProcessor m_Processor;
    vosk::HashMapT<String, bool> m_Scanned;
    vosk::HashMapT<String, SegmentGeneratorPtr> m_Generators;
    mutable Holdwell::ThreadMutex m_Mutex;
    vosk::HashTableT<BlockKey> m_ReturnLocked;
};

#undef KELMARFILE_KEYS_LOCK

} // namespace

Holdwell::CoPtr<KelmarDoc::ILocalKeyService> CreateKeyService(vosk::IServiceEnvironment* environment)
{
    const Holdwell::CoPtr<KelmarDoc::IKeyGenerator> made(
        static_cast<KelmarDoc::IKeyGenerator*>(new Holdwell::UnknownImplT<FileKeyService>(environment)),
        false);
    return Holdwell::CoPtr<KelmarDoc::ILocalKeyService>(made);
}

void SetSegmentKeyGeneratorFactory(SegmentKeyGeneratorFactory factory)
{
    g_factory.store(factory);
}

} // namespace KelmarFile
