#include "kelmarnetcli_request_getdocumentaccessinfo.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <Chronel_DateTime.h>
#include <KelmarDef_Enums.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <kelmardoc_enums.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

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

} // namespace

Request::Request(const NetConnection* pConnection, const DocKey& docKey)
    : ClientRequest(pConnection), m_DocKey(docKey)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_GETDOCUMENTACCESSINFO);
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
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
        KelmarDoc::DocumentLockInfo& info = request->m_LockInfo;
        info.SetDocKey(key.IsEmpty() ? Request::DocKey() : Request::DocKey(key));
        info.SetLockState(state);
        info.SetUserID(KelmarUser::UserID(user));
        if (date.given)
            info.SetCreationDate(date.date);
        request->m_bLockInfoRead = true;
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
        request->m_pPermissions = Request::PermissionsPtr(
            new Holdwell::AutoObject<KelmarNet::NetDocumentAccessPermissions, Holdwell::RefObject>(
                request->m_DocKey, user, everyone, canChange));
        SetSuccessStatus(request->m_bLockInfoRead);
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::GetDocumentAccessInfo
