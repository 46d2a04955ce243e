#include "requests/kelmarnetsrv_names.h"
#include <kelmarnetsrv_response_getkeyrange.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardoc_keyrange.h>
#include <kelmardoc_keyservice.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <Tablora_ConnectionPool.h>
#include <Textura_NumberText.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

#include <climits>

namespace KelmarNetSrv {
namespace Responses {
namespace GetKeyRange {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_getkeyrange";

using String = Textura::StringT<char16_t>;
namespace KC = KelmarNet::RequestConstants::GetKeyRange;

constexpr char16_t kKeyRange[] = u"KeyRange";
constexpr char16_t kValue[] = u"Value";
constexpr char16_t kValue2[] = u"Value2";

// A decimal integer of at least 1 that fits the count, spaces around it allowed.
bool ReadCount(const Markwell::XMLView& text, int& count)
{
    Textura::StringIteratorT<char16_t> it(text.c_str(), text.Length());
    long long value = 0;
    if (!it._GetInt(value, 10))
        return false;
    it.SkipSpaces();
    if (!it.AtEnd() || value < 1 || value > INT_MAX)
        return false;
    count = static_cast<int>(value);
    return true;
}

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    if (m_SegmentID.IsEmpty())
        Faulter::ThrowAssertException("!m_SegmentID.IsEmpty()", kFile, __LINE__);
    const NetClientTokenPtr token = GetClientToken();
    if (token.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    const Holdwell::CoPtr<KelmarDoc::ILocalKeyService> keys =
        session->GetService<KelmarDoc::ILocalKeyService>();
    KelmarDoc::KeyRangePtr range;
    {
        // A merge of the same user's ranges reads and writes back around this.
        const UserKeyRangesLock lock = GetServer()->LockUserKeyRanges(token->GetUserID());
        // A body without a count asks for the least range, one key: the key service
        // takes no count below 1.
        range = keys->GetKeyRange(m_SegmentID, token->GetUserID(), token->GetSessionID(),
                                  m_nCount < 1 ? 1 : m_nCount);
    }
    if (range.IsNull())
        Faulter::ThrowAssertException("!pRange.IsEmpty()", kFile, __LINE__);
    if (range->IsEmpty())
        Faulter::ThrowAssertException("!pRange->IsEmpty()", kFile, __LINE__);
    m_MinKey = range->GetMinKey();
    m_MaxKey = range->GetMaxKey();
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    if (m_MinKey.IsEmpty())
        Faulter::ThrowAssertException("!m_MinKey.IsEmpty()", kFile, __LINE__);
    if (m_MaxKey.IsEmpty())
        Faulter::ThrowAssertException("!m_MaxKey.IsEmpty()", kFile, __LINE__);
    writer.BeginWriteElement(kKeyRange);
    writer.WriteAttribute(kValue, m_MinKey.GetText());
    writer.WriteAttribute(kValue2, m_MaxKey.GetText());
    writer.EndWriteElement(kKeyRange);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!Private::IsName(qName, KC::XML_ELEM_W_GET_KEY_RANGE))
        Markwell::ErrUnrecognizedElement(qName);
    Markwell::XMLView type;
    Markwell::XMLView countText;
    const int count = attributes ? attributes->Count() : 0;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes->Get(i, name, value);
        if (Private::IsName(name, KC::XML_ATTR_W_TYPE))
            type = value;
        else if (Private::IsName(name, KC::XML_ATTR_W_COUNT))
            countText = value;
        else
            Markwell::ErrUnrecognizedAttribute(KC::XML_ELEM_W_GET_KEY_RANGE, name);
    }
    if (type.IsEmpty())
        Markwell::ErrAttributeMissing(KC::XML_ELEM_W_GET_KEY_RANGE, KC::XML_ATTR_W_TYPE);
    int keyCount = -1;
    if (!countText.IsEmpty() && !ReadCount(countText, keyCount))
        Markwell::ErrInvalidAttributeValue(KC::XML_ELEM_W_GET_KEY_RANGE, KC::XML_ATTR_W_COUNT, countText);
    Response& response = static_cast<Response&>(*m_pResponse);
    response.SetSegmentID(String(type.c_str(), type.Length()));
    response.SetCount(keyCount);
    PushElement(qName);
}

} // namespace GetKeyRange
} // namespace Responses
} // namespace KelmarNetSrv
