#include "documents/kelmarnetsrv_bodyattributes.h"
#include "requests/kelmarnetsrv_names.h"
#include "requests/kelmarnetsrv_resources.h"

#include <kelmarnetsrv_response_returnkeyranges.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardoc_keyservice.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlhelpers.h>

namespace KelmarNetSrv {
namespace Responses {
namespace ReturnKeyRange {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_returnkeyranges";

using String = Textura::StringT<char16_t>;
namespace RC = KelmarNet::RequestConstants::ReturnKeyRange;

// Whether the range lies inside one of the user's ranges of its block type.
bool IsRangeOfUser(KelmarDoc::ILocalKeyService& keys, const KelmarUser::UserID& userID,
                   const String& blockType, const KelmarDoc::KeyRange& range)
{
    KelmarDoc::UserKeyRangePtrArray owned;
    if (!keys.FindUserKeyRanges(userID, blockType, owned, false))
        return false;
    for (int i = 0; i < owned.Count(); ++i)
        if (!owned[i].IsNull() && owned[i]->Contains(range.GetMinKey()) &&
            owned[i]->Contains(range.GetMaxKey()))
            return true;
    return false;
}

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::AddKeyRange(const Holdwell::RefPtr<KelmarDoc::KeyRange>& range)
{
    if (!range.IsNull() && !range->IsEmpty() && range->IsValidRange())
        m_KeyRanges.Add(range);
}

void Response::Execute()
{
    if (m_KeyRanges.Count() == 0)
        return;
    const NetClientTokenPtr token = GetClientToken();
    if (token.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    const Holdwell::CoPtr<KelmarDoc::ILocalKeyService> keys =
        session->GetService<KelmarDoc::ILocalKeyService>();
    if (keys.IsNull())
        Faulter::ThrowAssertException("!pKeyService.IsEmpty()", kFile, __LINE__);
    const KelmarUser::UserID userID = token->GetUserID();
    // All are weighed before any goes back: a refused request returns nothing.
    for (int i = 0; i < m_KeyRanges.Count(); ++i) {
        const KelmarDoc::KeyRange& range = *m_KeyRanges[i];
        if (!IsRangeOfUser(*keys, userID, range.GetMinKey().GetType(), range))
            Faulter::ThrowExceptionWithCode(
                KelmarNet::ERROR_CODE_ACCESS_DENIED,
                Private::LoadStringW(Private::IDS_KEY_RANGE_NOT_OF_USER, "IDS_KEY_RANGE_NOT_OF_USER").c_str(),
                String(range.GetMinKey().GetText()).SQuote(), String(range.GetMaxKey().GetText()).SQuote(),
                String(userID.Get()).SQuote());
    }
    const String sessionID = token->GetSessionID();
    for (int i = 0; i < m_KeyRanges.Count(); ++i) {
        const KelmarDoc::KeyRange& range = *m_KeyRanges[i];
        keys->ReturnKeyRange(range.GetMinKey().GetType(), sessionID, userID, range);
    }
}

void Response::DoWriteResponse(const TextWriteStreamPtr&) {}

RequestReaderImpl::RequestReaderImpl(XMLRequestReader* reader,
                                     Holdwell::AutoPtr<KelmarNetSrv::Response> response)
    : RequestReaderImplBase(reader, response)
{}

RequestReaderImpl::~RequestReaderImpl() = default;

Holdwell::AutoPtr<Response> RequestReaderImpl::GetResponse()
{
    return Holdwell::AutoPtr<Response>(m_pResponse);
}

Holdwell::AutoPtrC<Response> RequestReaderImpl::GetResponse() const
{
    return Holdwell::AutoPtrC<Response>(m_pResponse);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (Private::IsName(qName, RC::XML_ELEM_W_KEY_RANGES)) {
        PushElement(qName);
        return;
    }
    if (!Private::IsName(qName, RC::XML_ELEM_W_KEY_RANGE))
        Markwell::ErrUnrecognizedElement(qName);
    if (m_OpenElements.empty())
        Markwell::ErrInvalidRootElement(qName);
    if (!Private::IsName(m_OpenElements.back(), RC::XML_ELEM_W_KEY_RANGES))
        Markwell::ErrParentElementExpected(qName, RC::XML_ELEM_W_KEY_RANGES);
    const Private::BodyAttributes read(attributes);
    read.OnlyThese(qName, {RC::XML_ATTR_W_VALUE, RC::XML_ATTR_W_VALUE2});
    const String minText = read.Required(qName, RC::XML_ATTR_W_VALUE);
    const String maxText = read.Required(qName, RC::XML_ATTR_W_VALUE2);
    const KelmarDoc::BlockKey minKey(minText);
    const KelmarDoc::BlockKey maxKey(maxText);
    // Keys of two types or a reversed pair make no range at all.
    if (minKey.IsEmpty() || maxKey.IsEmpty() || !(minKey.GetType() == maxKey.GetType()) || maxKey < minKey)
        Markwell::ErrInvalidAttributes(qName, RC::XML_ATTR_W_VALUE, RC::XML_ATTR_W_VALUE2);
    const Holdwell::RefPtr<KelmarDoc::KeyRange> range(new KelmarDoc::KeyRange(minKey, maxKey));
    if (range->IsEmpty() || !range->IsValidRange())
        Markwell::ErrInvalidAttributes(qName, RC::XML_ATTR_W_VALUE, RC::XML_ATTR_W_VALUE2);
    static_cast<Response&>(*m_pResponse).AddKeyRange(range);
    PushElement(qName);
}

} // namespace ReturnKeyRange
} // namespace Responses
} // namespace KelmarNetSrv
