#include "kelmarnetcli_request_updatedocuments.h"

#include "requests/kelmarnetcli_taskanswer.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::UpdateDocuments {
namespace {

namespace RQ = KelmarNet::RequestConstants::UpdateDocuments;

constexpr const char* kSource = "source\\kelmarnetcli_request_updatedocuments";

void WriteFields(Markwell::XMLWriteStream& stream, const KelmarDoc::FieldAssocArray& fields)
{
    for (int i = 0; i < fields.Count(); ++i) {
        const KelmarDoc::FieldAssoc& field = fields[i];
        stream.BeginWriteElement(RQ::XML_ELEM_W_FIELD, false);
        stream.WriteAttribute(RQ::XML_ATTR_W_FIELD_ID, field.GetTagPath());
        stream.WriteAttribute(RQ::XML_ATTR_W_FIELD_VALUE, field.GetMask());
        stream.WriteAttribute(RQ::XML_ATTR_W_PARENT,
                              KelmarDoc::FieldAssociation::EnumToStringW(field.GetParentType()));
        stream.EndWriteElement();
    }
}

} // namespace

Request::Request(const NetConnection* pConnection, UpdaterPtr pUpdater, const WStr& docDefID)
    : ClientRequest(pConnection), m_pDocumentUpdater(pUpdater), m_strDocDefID(docDefID)
{
    if (pUpdater.IsNull())
        Faulter::ThrowAssertException("!pUpdater.IsEmpty()", kSource, __LINE__);
    if (docDefID.IsEmpty())
        Faulter::ThrowAssertException("!docDefID.IsEmpty()", kSource, __LINE__);
}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_UPDATEDOCUMENTS);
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
    if (m_pDocumentUpdater.IsNull())
        Faulter::ThrowAssertException("!m_pDocumentUpdater.IsEmpty()", kSource, __LINE__);
    // Only this class's items can be carried; the server refuses the empty body.
    if (dynamic_cast<const KelmarDoc::DocumentUpdater*>(m_pDocumentUpdater.Get()) == nullptr)
        return;

    stream.BeginWriteElement(RQ::XML_ELEM_W_DOCUMENT_UPDATER, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_DOCUMENT_DEF_ID, m_strDocDefID);
    stream.WriteAttribute(RQ::XML_ATTR_W_SQL, m_pDocumentUpdater->GetSQL());

    const Holdwell::AutoPtr<KelmarDoc::UpdateDocumentSpec> pUpdateDocSpec(m_pDocumentUpdater->m_pUpdateSpec);
    if (pUpdateDocSpec.IsNull() || pUpdateDocSpec->Count() <= 0)
        Faulter::ThrowAssertException("pUpdateDocSpec->Count() > 0", kSource, __LINE__);
    for (int i = 0; i < pUpdateDocSpec->Count(); ++i) {
        const KelmarDoc::UpdateDocumentSpecItemPtr pItem = pUpdateDocSpec->At(i);
        if (pItem.IsNull())
            Faulter::ThrowAssertException("!pItem.IsEmpty()", kSource, __LINE__);
        const bool noSearch = pItem->GetSearchFields().Count() == 0 && pItem->GetTagPath().IsEmpty();
        if (noSearch && pItem->GetTargetFields().Count() == 0)
            continue;
        stream.BeginWriteElement(RQ::XML_ELEM_W_ITEM, false);
        if (!noSearch) {
            stream.BeginWriteElement(RQ::XML_ELEM_W_SEARCH_FIELDS, false);
            if (!pItem->GetTagPath().IsEmpty())
                stream.WriteAttribute(RQ::XML_ATTR_W_GROUP_PATH, pItem->GetTagPath());
            WriteFields(stream, pItem->GetSearchFields());
            stream.EndWriteElement(RQ::XML_ELEM_W_SEARCH_FIELDS);
        }
        stream.BeginWriteElement(RQ::XML_ELEM_W_TARGET_FIELDS, false);
        WriteFields(stream, pItem->GetTargetFields());
        stream.EndWriteElement(RQ::XML_ELEM_W_TARGET_FIELDS);
        stream.EndWriteElement(RQ::XML_ELEM_W_ITEM);
    }
    stream.EndWriteElement(RQ::XML_ELEM_W_DOCUMENT_UPDATER);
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

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    GetRequest()->SetTaskID(Private::ReadTaskAnswer(qName, *attributes));
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::UpdateDocuments
