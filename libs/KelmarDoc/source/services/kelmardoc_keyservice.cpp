#include "kelmardoc_keyservice.h"
#include "kelmardoc_servicerequest.h"
#include "sessions/kelmardoc_keyrangehelpers.h"

#include <kelmardoc_document.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>

namespace KelmarDoc {

namespace {

constexpr char kFile[] = "kelmardoc_keyservice";

#define KEYSERVICE_ASSERT(cond, text) KELMARDOC_ASSERT(cond, text, kFile)

using Private::kKeyService;
using Private::ServiceRequest;
using String = Textura::StringT<char16_t>;

// A key text of the reply, read as a document key and taken as a block key.
BlockKey ReplyKey(const ServiceRequest& request, const char16_t* name)
{
    return BlockKey(KelmarDef::DocKey(request.StringResult(name)).GetText());
}

struct KeyOrder
{
    int Compare(const BlockKey& a, const BlockKey& b) const { return a.Compare(b); }
};

} // namespace

class KeyService : public Holdwell::UnknownImplBase, public IKeyService
{
public:
    explicit KeyService(vosk::IServiceEnvironment* environment) : m_pEnvironment(environment) {}

    bool FindKeyRangeByDocKey(const KelmarDef::DocKey& key, UserKeyRange& range, bool ignoreSuffix) override;
    bool GetIgnoreKeySuffixes() const override { return m_bIgnoreKeySuffixes; }
    void SetCurrentKeyForKeyRange(const UserKeyRange& range, const KelmarDef::DocKey& key) override;
    void SetIgnoreKeySuffixes(bool ignore) override;
    void UpdateAllDocumentsOwnerFromKeyRange(KelmarUser::UserID userID) override;
    void UpdateCurrentKeysFromDocument(Holdwell::AutoPtrC<Document> document) override;
    void UpdateDocumentsOwnerFromKeyRange(KelmarUser::UserID userID, String documentDefID) override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IKeyService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Not owned: the environment owns the service.
    vosk::IServiceEnvironment* m_pEnvironment;
    bool m_bIgnoreKeySuffixes = false;
};

bool KeyService::FindKeyRangeByDocKey(const KelmarDef::DocKey& key, UserKeyRange& range, bool ignoreSuffix)
{
    KEYSERVICE_ASSERT(!key.IsEmpty(), "!key.IsEmpty()");
    ServiceRequest request(m_pEnvironment, kKeyService, u"FindKeyRangeByDocKey");
    request.Param(u"Key", key.GetText());
    request.Param(u"IgnoreSuffix", ignoreSuffix);
    request.Execute();
    // No range: the handler sets no results at all. A "Result" of false is no range
    // either; reading on would answer a range of empty keys as found.
    if (!request.BoolResult(u"Result"))
        return false;
    const bool active = request.BoolResult(u"IsActive");
    const BlockKey currentKey = ReplyKey(request, u"CurrentKey");
    const BlockKey maxKey = ReplyKey(request, u"MaxKey");
    const BlockKey minKey = ReplyKey(request, u"MinKey");
    const KelmarUser::UserID userID(request.StringResult(u"UserID"));
    range = UserKeyRange(userID, minKey, maxKey, currentKey, active);
    return true;
}

void KeyService::SetCurrentKeyForKeyRange(const UserKeyRange& range, const KelmarDef::DocKey& key)
{
    KEYSERVICE_ASSERT(range.IsValidRange(), "range.IsValidRange()");
    KEYSERVICE_ASSERT(!key.IsEmpty(), "!key.IsEmpty()");
    ServiceRequest request(m_pEnvironment, kKeyService, u"SetCurrentKeyForKeyRange");
    request.Param(u"UserID", range.GetUserID().Get());
    request.Param(u"MinKey", range.GetMinKey().GetText());
    request.Param(u"MaxKey", range.GetMaxKey().GetText());
    request.Param(u"Key", key.GetText());
    request.Execute();
}

void KeyService::SetIgnoreKeySuffixes(bool ignore)
{
    // Kept first: the flag answers GetIgnoreKeySuffixes even where the request fails.
    m_bIgnoreKeySuffixes = ignore;
    ServiceRequest request(m_pEnvironment, kKeyService, u"SetIgnoreKeySuffixes");
    request.Param(u"Value", ignore);
    request.Execute();
}

void KeyService::UpdateAllDocumentsOwnerFromKeyRange(KelmarUser::UserID userID)
{
    KEYSERVICE_ASSERT(!userID.Get().IsEmpty(), "!::IsEmpty(userID)");
    ServiceRequest request(m_pEnvironment, kKeyService, u"UpdateAllDocumentsOwnerFromKeyRange");
    request.Param(u"UserId", userID.Get());
    request.Execute();
}

void KeyService::UpdateDocumentsOwnerFromKeyRange(KelmarUser::UserID userID, String documentDefID)
{
    KEYSERVICE_ASSERT(!userID.Get().IsEmpty(), "!::IsEmpty(userID)");
    KEYSERVICE_ASSERT(!documentDefID.IsEmpty(), "!::IsEmpty(docDefID)");
    ServiceRequest request(m_pEnvironment, kKeyService, u"UpdateDocumentsOwnerFromKeyRange");
    request.Param(u"UserId", userID.Get());
    request.Param(u"DocumentDefID", documentDefID);
    request.Execute();
}

// The keys are visited from the highest down and every visit asks the back end
// afresh, so a range is moved at most once per document, to the highest of the
// document's keys in it: the lower ones then no longer lie above its current key.
void KeyService::UpdateCurrentKeysFromDocument(Holdwell::AutoPtrC<Document> document)
{
    KEYSERVICE_ASSERT(!document.IsNull(), "!pDoc.IsEmpty()");
    BlockKeyArray keys;
    document->CollectBlockKeys(keys);
    keys.Sort(KeyOrder());
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef = document->GetDocumentDef();
    for (int i = keys.Count() - 1; i >= 0; --i) {
        const KelmarDef::DocKey docKey = KelmarDef::RootBlockKeyToDocKey(keys[i], documentDef);
        UserKeyRange range;
        if (!FindKeyRangeByDocKey(docKey, range, false) && !FindKeyRangeByDocKey(docKey, range, true))
            continue;
        if (KelmarDef::DocKey(range.GetCurrentKey().GetText()).Compare(docKey) < 0) {
            KelmarDef::DocKey newKey = docKey;
            newKey.SetSuffix(range.GetMinKey().GetSuffix());
            SetCurrentKeyForKeyRange(range, newKey);
        }
    }
}

Holdwell::CoPtr<IKeyService> CreateKeyService(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<IKeyService>(new Holdwell::UnknownImplT<KeyService>(environment));
}

} // namespace KelmarDoc
