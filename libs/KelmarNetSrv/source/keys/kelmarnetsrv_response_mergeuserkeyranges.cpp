#include "requests/kelmarnetsrv_names.h"
#include <kelmarnetsrv_response_mergeuserkeyranges.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serversession.h>

#include <Faulter_Errors.h>
#include <Tablora_ConnectionPool.h>
#include <Textura_NumberText.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace MergeUserKeyRanges {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_mergeuserkeyranges";

namespace KR = KelmarDoc::KeyRangesConstants;

constexpr char16_t kMergeUserKeyRanges[] = u"MergeUserKeyRanges";
constexpr char16_t kRange[] = u"Range";
constexpr char16_t kCurrentKey[] = u"CurrentKey";
constexpr char16_t kActive[] = u"Active";
constexpr char16_t kResult[] = u"Result";

// Whether the client's current key may replace the stored one: it lies inside the
// range and beyond the stored key. Anything else would hand out keys again.
bool AdvancesCurrentKey(const KelmarDoc::UserKeyRange& stored, const KelmarDef::BlockKey& clientKey)
{
    if (clientKey.IsEmpty() || !stored.Contains(clientKey))
        return false;
    const KelmarDef::BlockKey& current = stored.GetCurrentKey();
    return current.IsEmpty() || clientKey > current;
}

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

bool Response::AddClientRange(const KelmarDoc::UserKeyRangePtr& range)
{
    return m_ClientRanges.Add(range);
}

void Response::Execute()
{
    const NetClientTokenPtr token = GetClientToken();
    if (token.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    const Holdwell::CoPtr<KelmarDoc::ILocalKeyService> keys =
        session->GetService<KelmarDoc::ILocalKeyService>();
    const KelmarUser::UserID userID = token->GetUserID();
    // The read and the write-back as one step against the user's other key requests.
    const UserKeyRangesLock lock = GetServer()->LockUserKeyRanges(userID);
    m_StoredRanges.RemoveAll();
    keys->FindUserKeyRanges(userID, m_StoredRanges, false);
    for (int i = 0; i < m_StoredRanges.Count(); ++i) {
        const KelmarDoc::UserKeyRangePtr& stored = m_StoredRanges[i];
        KelmarDoc::UserKeyRangePtr client;
        if (m_ClientRanges.Lookup(stored, client) && AdvancesCurrentKey(*stored, client->GetCurrentKey()))
            stored->SetCurrentKey(client->GetCurrentKey());
    }
    keys->SetUserKeyRanges(userID, m_StoredRanges);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(kMergeUserKeyRanges);
    writer.WriteAttribute(kResult, !m_StoredRanges.IsEmpty());
    for (int i = 0; i < m_StoredRanges.Count(); ++i) {
        const KelmarDoc::UserKeyRange& range = *m_StoredRanges[i];
        writer.BeginWriteElement(kRange);
        writer.WriteAttribute(KR::XML_ATTR_W_MIN_KEY, range.GetMinKey().GetText());
        writer.WriteAttribute(KR::XML_ATTR_W_MAX_KEY, range.GetMaxKey().GetText());
        writer.WriteAttribute(kCurrentKey, range.GetCurrentKey().GetText());
        writer.WriteAttribute(kActive, range.IsActive());
        writer.EndWriteElement(kRange);
    }
    writer.EndWriteElement(kMergeUserKeyRanges);
}

RequestReaderImpl::RequestReaderImpl(XMLRequestReader* reader,
                                     Holdwell::AutoPtr<KelmarNetSrv::Response> response)
    : RequestReaderImplBase(reader, response)
{}

RequestReaderImpl::~RequestReaderImpl() = default;

Holdwell::AutoPtr<Response> RequestReaderImpl::GetResponse()
{
    return Holdwell::AutoPtr<Response>(m_pResponse);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const int count = attributes ? attributes->Count() : 0;
    if (Private::IsName(qName, kMergeUserKeyRanges)) {
        if (!m_OpenElements.empty())
            Markwell::ErrMustBeRootElement(kMergeUserKeyRanges);
        for (int i = 0; i < count; ++i) {
            Markwell::XMLView name;
            Markwell::XMLView value;
            attributes->Get(i, name, value);
            Markwell::ErrUnrecognizedAttribute(kMergeUserKeyRanges, name);
        }
        PushElement(qName);
        return;
    }
    if (!Private::IsName(qName, kRange))
        Markwell::ErrUnrecognizedElement(qName);
    if (m_OpenElements.empty())
        Markwell::ErrInvalidRootElement(kRange);
    Markwell::XMLView minKey;
    Markwell::XMLView maxKey;
    Markwell::XMLView currentKey;
    Markwell::XMLView active;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes->Get(i, name, value);
        if (Private::IsName(name, KR::XML_ATTR_W_MIN_KEY))
            minKey = value;
        else if (Private::IsName(name, KR::XML_ATTR_W_MAX_KEY))
            maxKey = value;
        else if (Private::IsName(name, kCurrentKey))
            currentKey = value;
        else if (Private::IsName(name, kActive))
            active = value;
    }
    if (minKey.IsEmpty())
        Markwell::ErrAttributeMissing(kRange, KR::XML_ATTR_W_MIN_KEY);
    if (maxKey.IsEmpty())
        Markwell::ErrAttributeMissing(kRange, KR::XML_ATTR_W_MAX_KEY);
    if (active.IsEmpty())
        Markwell::ErrAttributeMissing(kRange, kActive);
    bool isActive = false;
    Textura::StringIteratorT<char16_t> it(active.c_str(), active.Length());
    if (!it.GetBool(isActive))
        Markwell::ErrInvalidAttributeValue(kRange, kActive, active);
    Response& response = static_cast<Response&>(*m_pResponse);
    const NetClientTokenPtr token = response.GetClientToken();
    if (token.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const KelmarDoc::UserKeyRangePtr range(
        new KelmarDoc::UserKeyRange(token->GetUserID(), KelmarDef::BlockKey(minKey),
                                    KelmarDef::BlockKey(maxKey), KelmarDef::BlockKey(currentKey), isActive));
    // Of two ranges with the same bounds the first one stays.
    response.AddClientRange(range);
    PushElement(qName);
}

} // namespace MergeUserKeyRanges
} // namespace Responses
} // namespace KelmarNetSrv
