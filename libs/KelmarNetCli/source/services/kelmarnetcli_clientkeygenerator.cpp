#include <kelmarnetcli_clientkeygenerator.h>

#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_request_getkeyrange.h>
#include <kelmarnetcli_request_returnkeyrange.h>
#include <kelmarnetcli_session.h>

#include <kelmardoc_interfaces.h>
#include <kelmardoc_keyrange.h>
#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_RefObject.h>

#include <string_view>

namespace KelmarNetCli {
namespace {

constexpr const char* kFile = "source\\kelmarnetcli_clientkeygenerator";

using BlockKey = KelmarDef::KeyT<KelmarDef::BlockKeyTraits>;
using String = Textura::StringT<char16_t>;

// Every range is reserved ten keys at a time; a new one only when the held one is
// used up.
constexpr int kRangeSize = 10;

std::u16string_view View(const BlockKey& key)
{
    const String& text = key.GetText();
    return text.IsEmpty() ? std::u16string_view() : std::u16string_view(text.c_str(), text.Length());
}

class ClientKeyGenerator : public Holdwell::UnknownImplBase, public KelmarDoc::IClientKeyGenerator
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    ClientKeyGenerator(vosk::IServiceEnvironment* environment, const String& keyType)
        : m_pEnvironment(environment), m_strKeyType(keyType)
    {}

    void Clear() override;
    BlockKey GenerateKey() override;
    KelmarDoc::KeyRangePtr GetRemainingKeyRange() override;
    void RenewKeyRange() override;
    void ReturnKeyRange(const KelmarDoc::KeyRange& range) override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IClientKeyGenerator>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Empty current key, or a current key greater than the last in plain code-unit
    // order.
    bool IsExhausted_() const { return m_CurrentKey.IsEmpty() || View(m_CurrentKey) > View(m_LastKey); }
    // From the current to the last key as they stand: a garbled answer of the server
    // is judged by IsValidRange, not asserted by the range's constructor.
    KelmarDoc::KeyRangePtr Remaining_() const
    {
        const KelmarDoc::KeyRangePtr range(new KelmarDoc::KeyRange);
        range->SetMinKey_(m_CurrentKey);
        range->SetMaxKey_(m_LastKey);
        return range;
    }
    NetConnectionPtr Connection_() const
    {
        return m_pEnvironment->GetService<IConnectionProvider>()->GetConnection();
    }
    void RequestKeyRange_(int count);
    void ReturnRemainingKeyRange_();
    // One request holding the range, executed raising errors.
    static void Send_(const NetConnectionPtr& connection, const KelmarDoc::KeyRangePtr& range);

    vosk::IServiceEnvironment* m_pEnvironment;
    String m_strKeyType;
    BlockKey m_CurrentKey;
    BlockKey m_LastKey;
};

void ClientKeyGenerator::Clear()
{
    m_CurrentKey = BlockKey();
    m_LastKey = BlockKey();
}

BlockKey ClientKeyGenerator::GenerateKey()
{
    // Checked before a key is handed out, so the last key of a range is used too.
    if (IsExhausted_())
        RequestKeyRange_(kRangeSize);
    const BlockKey key = m_CurrentKey;
    // At the end of the number part this raises and leaves the current key as it was.
    m_CurrentKey.Increment(1);
    return key;
}

KelmarDoc::KeyRangePtr ClientKeyGenerator::GetRemainingKeyRange()
{
    return IsExhausted_() ? KelmarDoc::KeyRangePtr() : Remaining_();
}

void ClientKeyGenerator::RenewKeyRange()
{
    ReturnRemainingKeyRange_();
    RequestKeyRange_(kRangeSize);
}

void ClientKeyGenerator::ReturnKeyRange(const KelmarDoc::KeyRange& range)
{
    const KelmarDoc::KeyRangePtr remaining = GetRemainingKeyRange();
    if (!remaining.IsNull() && remaining->CanMerge(range)) {
        // The keys taken back are handed out again, lowest first.
        remaining->Merge(range);
        m_CurrentKey = remaining->GetMinKey();
        m_LastKey = remaining->GetMaxKey();
        return;
    }
    // Keys that cannot reach the server are dropped: it frees them when the session
    // ends.
    const NetConnectionPtr connection = Connection_();
    if (connection.IsNull() || connection->GetConnectionBroken())
        return;
    const KelmarDoc::KeyRangePtr copy(new KelmarDoc::KeyRange(range));
    if (copy->IsValidRange())
        Send_(connection, copy);
}

void ClientKeyGenerator::RequestKeyRange_(int count)
{
    const KelmarDoc::SessionPtr session = m_pEnvironment->GetService<KelmarDoc::ISession>()->GetSession();
    if (!session->IsLoggedOn())
        Faulter::ThrowAssertException("pSession->IsLoggedOn()", kFile, __LINE__);
    // What was left of an older range is dropped here, not returned.
    Clear();
    const NetConnectionPtr connection = Connection_();
    Holdwell::AutoObject<Requests::GetKeyRange::Request, Holdwell::RefObject> request(connection.Get(),
                                                                                      count);
    request.SetType(m_strKeyType);
    if (request.Execute(true)) {
        request.GetKeys(m_CurrentKey, m_LastKey);
    } else {
        // The connection is not open: no key may be handed out without a range.
        request.ThrowLastError();
    }
    if (IsExhausted_() || !Remaining_()->IsValidRange())
        Faulter::ThrowException("The key range received from server is not valid.");
}

void ClientKeyGenerator::ReturnRemainingKeyRange_()
{
    const KelmarDoc::KeyRangePtr remaining = GetRemainingKeyRange();
    if (!remaining.IsNull() && remaining->IsValidRange())
        Send_(Connection_(), remaining);
}

void ClientKeyGenerator::Send_(const NetConnectionPtr& connection, const KelmarDoc::KeyRangePtr& range)
{
    Holdwell::AutoObject<Requests::ReturnKeyRange::Request, Holdwell::RefObject> request(connection.Get());
    request.AddRange(range);
    request.Execute(true);
}

} // namespace

Holdwell::CoPtr<KelmarDoc::IClientKeyGenerator>
CreateClientKeyGenerator(vosk::IServiceEnvironment* environment, const Textura::StringT<char16_t>& keyType)
{
    const Holdwell::CoPtr<IUnknown> made(
        (new Holdwell::UnknownImplT<ClientKeyGenerator>(environment, keyType))->GetUnknown_());
    return Holdwell::CoPtr<KelmarDoc::IClientKeyGenerator>(made);
}

} // namespace KelmarNetCli
