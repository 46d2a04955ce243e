#include "kelmarnetcli_request_getdocumentaccessinfo.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"
#include "requests/kelmarnetcli_plainanswer.h"

#include <Chronel_DateTime.h>
#include <KelmarDef_Enums.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <kelmardoc_enums.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmloutput.h>
#include <markwell_xmlwritestream.h>

#include <string>
#include <string_view>

namespace KelmarNetCli::Requests::GetDocumentAccessInfo {
namespace {

namespace RQ = KelmarNet::RequestConstants::GetDocumentAccessInfo;
namespace RS = KelmarNet::ResponseConstants::GetDocumentAccessInfo;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_getdocumentaccessinfo";

// A lock date that was given: its 64-bit value in its own radix, 0 when it does not
// convert.
struct LockDate
{
    bool given = false;
    Chronel::DateTime date;
};

bool ToLockDate(const Attributes::Text& text, LockDate& lockDate)
{
    long long value = 0;
    if (!Attributes::ToInt64(text, value))
        value = 0;
    const auto bits = static_cast<unsigned long long>(value);
    lockDate.date.Copy(FILETIME{static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32)});
    lockDate.given = true;
    return true;
}

// Takes ` <name>="<value>"` off the front of `rest` when the value is printable ASCII
// that the parser hands on as it stands.
bool TakeAttribute(std::string_view& rest, std::string_view name, std::string_view& value)
{
    std::string_view after = rest;
    if (!PlainAnswer::Take(after, " ") || !PlainAnswer::TakeValue(after, name, value))
        return false;
    rest = after;
    return true;
}

// A value's conversion by the parse's rule, on its text: false when it does not convert.
template <class T, bool (*F)(const Attributes::Text&, T&)>
bool Converted(std::string_view value, std::u16string& scratch, T& target)
{
    const Textura::StringT<char16_t> text = PlainAnswer::Widened(value, scratch);
    return F(Attributes::Text(text), target);
}

} // namespace

Request::Request(const NetConnection* pConnection, const DocKey& docKey)
    : ClientRequest(pConnection), m_DocKey(docKey)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_GETDOCUMENTACCESSINFO);
}

void Request::SetLockInfo(KelmarDoc::EnumLockState state, const Textura::StringT<char16_t>& user,
                          const Textura::StringT<char16_t>& key, const Chronel::DateTime* date)
{
    m_LockInfo.SetDocKey(key.IsEmpty() ? DocKey() : DocKey(key));
    m_LockInfo.SetLockState(state);
    m_LockInfo.SetUserID(KelmarUser::UserID(user));
    if (date)
        m_LockInfo.SetCreationDate(*date);
    m_bLockInfoRead = true;
}

void Request::SetPermissions(KelmarDef::AccessType user, KelmarDef::AccessType everyone, bool canChange)
{
    m_pPermissions =
        PermissionsPtr(new Holdwell::AutoObject<KelmarNet::NetDocumentAccessPermissions, Holdwell::RefObject>(
            m_DocKey, user, everyone, canChange));
}

// The answer when it is in UTF-8 exactly as the server writes it,
//
//   <Response RequestID="<this request's id>" Result="Success">
//   <DocumentInfo>
//   <LockInfo LockState="<state>"[ DocKey="<key>"][ UserID="<id>"][ LockDate="<date>"]/>
//   <SecurityInfo UserAccess="<access>" EveryoneAccess="<access>" CanChangePermission="<bool>"/>
//   </DocumentInfo>
//   </Response>
//
// with white space only between the tags, every value printable ASCII that the parser
// hands on as it stands and every one converting: an answer that the parse reads as
// success with those values, which are then stored as the parse stores them. False,
// with nothing stored, for any other.
bool Request::ReadPlainAnswer_(const char* data, int length, Markwell::XMLEncoding encoding)
{
    using namespace PlainAnswer;
    if (encoding != Markwell::XMLUTF8 || length <= 0)
        return false;
    std::string_view rest(data, static_cast<std::size_t>(length));
    std::string_view stateText, key, user, dateText, userAccess, everyoneAccess, canChangeText;
    if (!TakeSuccessStart(rest, GetRequestID()) || !Take(rest, "<DocumentInfo>"))
        return false;
    SkipBlanks(rest);
    if (!Take(rest, "<LockInfo") || !TakeAttribute(rest, "LockState", stateText))
        return false;
    TakeAttribute(rest, "DocKey", key);
    TakeAttribute(rest, "UserID", user);
    const bool dated = TakeAttribute(rest, "LockDate", dateText) && !dateText.empty();
    if (!Take(rest, "/>"))
        return false;
    SkipBlanks(rest);
    if (!Take(rest, "<SecurityInfo") || !TakeAttribute(rest, "UserAccess", userAccess) ||
        !TakeAttribute(rest, "EveryoneAccess", everyoneAccess) ||
        !TakeAttribute(rest, "CanChangePermission", canChangeText) || !Take(rest, "/>"))
        return false;
    SkipBlanks(rest);
    if (!Take(rest, "</DocumentInfo>"))
        return false;
    SkipBlanks(rest);
    if (!TakeSuccessEnd(rest))
        return false;

    // Required values given empty, or any that does not convert, are the parse's to
    // report.
    std::u16string scratch;
    KelmarDoc::EnumLockState state = KelmarDoc::lsFree;
    KelmarDef::AccessType everyone = KelmarDef::None, mine = KelmarDef::None;
    bool canChange = false;
    LockDate date;
    if (stateText.empty() || userAccess.empty() || everyoneAccess.empty() ||
        !Converted<KelmarDoc::EnumLockState, Attributes::ToEnum<KelmarDoc::EnumLockState>>(stateText, scratch,
                                                                                           state) ||
        !Converted<KelmarDef::AccessType, Attributes::ToEnum<KelmarDef::AccessType>>(userAccess, scratch,
                                                                                     mine) ||
        !Converted<KelmarDef::AccessType, Attributes::ToEnum<KelmarDef::AccessType>>(everyoneAccess, scratch,
                                                                                     everyone) ||
        (!canChangeText.empty() && !Converted<bool, Attributes::ToBool>(canChangeText, scratch, canChange)) ||
        (dated && !Converted<LockDate, ToLockDate>(dateText, scratch, date)))
        return false;
    SetLockInfo(state, PlainAnswer::Widened(user, scratch), PlainAnswer::Widened(key, scratch),
                date.given ? &date.date : nullptr);
    SetPermissions(mine, everyone, canChange);
    return true;
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    if (!m_bParserOnly && ReadPlainAnswer_(data, length, encoding))
        return true;
    Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject> reader;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> readerPtr;
    readerPtr.Attach(&reader, true);
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(readerPtr, data, length, encoding);
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(RQ::XML_ELEM_W_DOCUMENT, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_KEY, m_DocKey.GetText());
    stream.EndWriteElement();
}

Holdwell::AutoPtr<Request> Request::Self()
{
    Holdwell::AutoPtr<Request> self;
    self.Attach(this, true);
    return self;
}

RequestPtr ResponseReaderImpl::GetRequest()
{
    return HeldRequest<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

RequestPtrC ResponseReaderImpl::GetRequest() const
{
    return HeldRequestC<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (SameName(qName, RS::XML_ELEM_W_DOCUMENT_INFO)) {
        // Its attributes are not examined.
    } else if (SameName(qName, RS::XML_ELEM_W_LOCK_INFO)) {
        KelmarDoc::EnumLockState state = KelmarDoc::lsFree;
        Textura::StringT<char16_t> user, key;
        LockDate date;
        Attributes::Slot slots[] = {
            Attributes::Required(RS::XML_ATTR_W_LOCK_STATE, state),
            Attributes::Optional(RS::XML_ATTR_W_USERID, user),
            Attributes::Optional(RS::XML_ATTR_W_DOCKEY, key),
            Attributes::With<LockDate, ToLockDate>(RS::XML_ATTR_W_LOCK_DATE, false, date),
        };
        Attributes::Read(qName, *attributes, slots);
        const RequestPtr request = GetRequest();
        request->SetLockInfo(state, user, key, date.given ? &date.date : nullptr);
        SetSuccessStatus(!request->m_pPermissions.IsNull());
    } else if (SameName(qName, RS::XML_ELEM_W_SECURITY_INFO)) {
        KelmarDef::AccessType everyone = KelmarDef::None, user = KelmarDef::None;
        bool canChange = false;
        Attributes::Slot slots[] = {
            Attributes::Required(RS::XML_ATTR_W_EVERYONE_ACCESS, everyone),
            Attributes::Required(RS::XML_ATTR_W_USER_ACCESS, user),
            Attributes::Optional(RS::XML_ATTR_W_CAN_CHANGE_PERMISSION, canChange),
        };
        Attributes::Read(qName, *attributes, slots);
        const RequestPtr request = GetRequest();
        request->SetPermissions(user, everyone, canChange);
        SetSuccessStatus(request->m_bLockInfoRead);
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::GetDocumentAccessInfo
