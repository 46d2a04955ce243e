#include <kelmarnetcli_netkeyservice.h>

#include "connection/kelmarnetcli_library.h"

#include <kelmarnetcli_clientkeygenerator.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_request_mergeuserkeyranges.h>
#include <kelmarnetcli_request_returnkeyrange.h>
#include <kelmarnetcli_session.h>

#include <kelmardoc_block.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_keyrange.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_LogonEvents.h>
#include <KelmarUser_IDs.h>
#include <vosk_HashMaps.h>
#include <vosk_HashTables.h>

namespace KelmarNetCli {
namespace {

constexpr const char* kFile = "source\\kelmarnetcli_netkeyservice";

using BlockKey = KelmarDef::KeyT<KelmarDef::BlockKeyTraits>;
using String = Textura::StringT<char16_t>;
using GeneratorPtr = Holdwell::CoPtr<KelmarDoc::IClientKeyGenerator>;

class NetKeyService : public Holdwell::UnknownImplBase,
                      public KelmarDoc::IKeyGenerator,
                      public KelmarDoc::IRemoteKeyService,
                      public KelmarDef::ILogonEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit NetKeyService(vosk::IServiceEnvironment* environment) : m_pEnvironment(environment) {}

    // ---- KelmarDoc::IKeyGenerator
    BlockKey GenerateKey(const String& keyType) override;
    void LockReturnKey(const BlockKey& key) override { m_LockedKeys.Add(key); }
    // The server marks keys used when it saves them.
    void MarkKeyUsed(const BlockKey&) override {}
    void ReturnKey(const BlockKey& key) override;
    void ReturnBlockKeys(const Holdwell::AutoPtrC<KelmarDoc::Block>& block, bool includeDescendants) override;
    // One unlock frees a key however often it was locked.
    void UnlockReturnKey(const BlockKey& key) override { m_LockedKeys.Remove(key); }

    // ---- KelmarDoc::IRemoteKeyService
    void ResetKeyGenerators() override;
    bool MergeUserKeyRanges(const String& text, const KelmarDoc::UserKeyRangePtrArray& ranges,
                            KelmarDoc::UserKeyRangePtrArray& merged) override;
    void RenewKeyRanges() override;

    // ---- KelmarDef::ILogonEvents: only the logoff concerns the ranges.
    void AfterLogon() override {}
    void AfterLogoff() override {}
    void BeforeLogon() override {}
    void BeforeLogoff() override { ReturnAllKeyRanges_(); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IKeyGenerator>(iid, this, object) ||
            Holdwell::AnswerInterface<KelmarDoc::IRemoteKeyService>(iid, this, object) ||
            Holdwell::AnswerInterface<KelmarDef::ILogonEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    bool IsLoggedOn_() const
    {
        return m_pEnvironment->GetService<KelmarDoc::ISession>()->GetSession()->IsLoggedOn();
    }
    void CheckLoggedOn_() const
    {
        if (!IsLoggedOn_())
            Faulter::ThrowAssertException("pSession->IsLoggedOn()", kFile, __LINE__);
    }
    NetConnectionPtr Connection_() const
    {
        return m_pEnvironment->GetService<IConnectionProvider>()->GetConnection();
    }
    // The generator of the key type, made and registered when there is none.
    GeneratorPtr GetKeyGenerator_(const String& keyType);
    // Raises, after giving the key back, when a document of a type whose root blocks
    // take keys of this type is stored under it.
    void CheckNoDocumentHasKey_(const BlockKey& key, const String& keyType);
    void ReturnAllKeyRanges_();

    vosk::IServiceEnvironment* m_pEnvironment;
    vosk::HashMapT<String, GeneratorPtr, vosk::HashTableTraits_Default<char16_t>> m_Generators;
    vosk::HashTableT<BlockKey> m_LockedKeys;
};

GeneratorPtr NetKeyService::GetKeyGenerator_(const String& keyType)
{
    GeneratorPtr generator;
    if (!m_Generators.Lookup(keyType, generator)) {
        generator = CreateClientKeyGenerator(m_pEnvironment, keyType);
        m_Generators.Set(keyType, generator);
    }
    return generator;
}

BlockKey NetKeyService::GenerateKey(const String& keyType)
{
    const BlockKey key = GetKeyGenerator_(keyType)->GenerateKey();
    CheckNoDocumentHasKey_(key, keyType);
    return key;
}

void NetKeyService::CheckNoDocumentHasKey_(const BlockKey& key, const String& keyType)
{
    const Holdwell::CoPtr<KelmarDoc::ISession> session = m_pEnvironment->GetService<KelmarDoc::ISession>();
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = session->GetDefinitionSet();
    if (definitions.IsNull())
        return;
    Holdwell::AutoPtr<KelmarDoc::DocumentService> documents;
    for (auto it = definitions->GetDocumentDefsIterator(); !it.AtEnd(); it.Next()) {
        const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef(it.c_At());
        const Holdwell::CoPtrC<KelmarDef::IBlockDef> root = documentDef->GetRootBlockDef();
        if (root.IsNull() || root->GetSegmentID() != keyType)
            continue;
        const KelmarDef::DocKey docKey = KelmarDef::RootBlockKeyToDocKey(key, documentDef);
        if (documents.IsNull())
            documents = session->GetDocumentService();
        if (!documents->DocumentExists(documentDef, docKey, false))
            continue;
        // Given back first: while the range still holds keys the refused one rejoins
        // it and is offered again, until the stored document or the ranges are put
        // right.
        ReturnKey(key);
        Faulter::ThrowException(LoadText(IDS_COULD_NOT_CREATE_DOC_EXISTS).c_str(), docKey.GetText().SQuote());
    }
}

void NetKeyService::ReturnKey(const BlockKey& key)
{
    if (key.IsEmpty() || m_LockedKeys.Contains(key))
        return;
    GetKeyGenerator_(key.GetType())->ReturnKeyRange(KelmarDoc::KeyRange(key, key));
}

void NetKeyService::ReturnBlockKeys(const Holdwell::AutoPtrC<KelmarDoc::Block>& block,
                                    bool includeDescendants)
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

void NetKeyService::ResetKeyGenerators()
{
    if (IsLoggedOn_())
        ReturnAllKeyRanges_();
    m_Generators.RemoveAll();
}

bool NetKeyService::MergeUserKeyRanges(const String& text, const KelmarDoc::UserKeyRangePtrArray& ranges,
                                       KelmarDoc::UserKeyRangePtrArray& merged)
{
    merged.RemoveAll();
    // The text is the user the ranges belong to; the request takes it as the user id.
    Holdwell::AutoObject<Requests::MergeUserKeyRanges::Request, Holdwell::RefObject> request(
        Connection_().Get(), KelmarUser::UserID(text), ranges);
    request.Execute(true);
    if (!request.GetResult())
        return false;
    merged = request.GetUserKeyRanges();
    return true;
}

void NetKeyService::RenewKeyRanges()
{
    CheckLoggedOn_();
    // A generator's renewal raising leaves the ones after it as they were.
    for (vosk::HashMapIteratorT<String, GeneratorPtr, vosk::HashTableTraits_Default<char16_t>> it(
             &m_Generators);
         !it.AtEnd(); it.Next())
        it.cref_At().second->RenewKeyRange();
}

void NetKeyService::ReturnAllKeyRanges_()
{
    CheckLoggedOn_();
    if (m_Generators.IsEmpty())
        return;
    // Without a usable connection the ranges stay where they are.
    const NetConnectionPtr connection = Connection_();
    if (connection.IsNull() || connection->GetConnectionBroken())
        return;
    Holdwell::AutoObject<Requests::ReturnKeyRange::Request, Holdwell::RefObject> request(connection.Get());
    for (vosk::HashMapIteratorT<String, GeneratorPtr, vosk::HashTableTraits_Default<char16_t>> it(
             &m_Generators);
         !it.AtEnd(); it.Next()) {
        const GeneratorPtr& generator = it.cref_At().second;
        const KelmarDoc::KeyRangePtr remaining = generator->GetRemainingKeyRange();
        if (!remaining.IsNull() && !remaining->IsEmpty() && remaining->IsValidRange())
            request.AddRange(remaining);
        generator->Clear();
    }
    // Dropped before the request goes out: a failure must not send them twice.
    m_Generators.RemoveAll();
    if (request.GetRangeCount() > 0)
        request.Execute(true);
}

} // namespace

Holdwell::CoPtr<KelmarDoc::IRemoteKeyService> CreateNetKeyService(vosk::IServiceEnvironment* environment)
{
    const Holdwell::CoPtr<IUnknown> made(
        (new Holdwell::UnknownImplT<NetKeyService>(environment))->GetUnknown_());
    return Holdwell::CoPtr<KelmarDoc::IRemoteKeyService>(made);
}

} // namespace KelmarNetCli
