#include "kelmarnetcli_request_savedocument.h"

#include "requests/kelmarnetcli_plainanswer.h"

#include <kelmarnetcli_netdocument.h>
#include <kelmarnetcli_xmlresponsereader.h>

#include <kelmardoc_enums.h>
#include <kelmardoc_xmldocwriter.h>

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarNetBase_RequestConstants.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli {
namespace {

namespace RC = KelmarNet::RequestConstants;
namespace RQ = KelmarNet::RequestConstants::SaveDocument;

constexpr const char* kSource = "source\\kelmarnetcli_request_savedocument";

// The settings-storage definition set, compared exactly.
constexpr char16_t kPropertyDefinitionSet[] = u"KelmarStorageDefinitionSet";

} // namespace

SaveDocumentRequest::SaveDocumentRequest(const NetConnection* pConnection,
                                         Holdwell::AutoPtrC<NetDocument> pDocument)
    : ClientRequest(pConnection), m_pDocument(std::move(pDocument))
{}

SaveDocumentRequest::~SaveDocumentRequest() = default;

Textura::StringT<char> SaveDocumentRequest::GetRequestType() const
{
    if (m_pDocument.IsNull())
        Faulter::ThrowAssertException("!m_pDocument.IsEmpty()", kSource, __LINE__);
    const Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef = m_pDocument->GetDocumentDef();
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> pDef =
        documentDef.IsNull() ? Holdwell::CoPtrC<KelmarDef::IDefinitionSet>()
                             : documentDef->GetDefinitionSet();
    if (pDef.IsNull())
        Faulter::ThrowAssertException("!pDef.IsEmpty()", kSource, __LINE__);
    const bool property = pDef->GetName() == Textura::StringT<char16_t>(kPropertyDefinitionSet);
    const bool isNew = m_pDocument->IsNew();
    if (property)
        return Textura::StringT<char>(isNew ? RC::REQUEST_A_SAVENEWPROPERTYDOCUMENT
                                            : RC::REQUEST_A_SAVEPROPERTYDOCUMENT);
    return Textura::StringT<char>(isNew ? RC::REQUEST_A_SAVENEWDOCUMENT : RC::REQUEST_A_SAVEDOCUMENT);
}

bool SaveDocumentRequest::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    if (!m_bParserOnly && Requests::PlainAnswer::IsEmptySuccess(data, length, encoding, GetRequestID()))
        return true;
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(data, length, encoding);
}

// The document goes straight into the request's stream: no copy of its XML is made.
void SaveDocumentRequest::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    if (m_pDocument.IsNull())
        Faulter::ThrowAssertException("!m_pDocument.IsEmpty()", kSource, __LINE__);
    const Holdwell::AutoPtr<KelmarDoc::XMLDocWriter> writer(new KelmarDoc::XMLDocWriter(false));
    writer->SetIgnoreIndents(stream.GetIgnoreIndents());
    // The document is nearly all of the body: its text collects in the writer and
    // reaches the request's stream, which nothing else writes to meanwhile, in a few
    // large writes instead of one for each element (the same text in the end).
    stream.SetHoldOutput(true);
    stream.BeginWriteElement(RQ::XML_ELEM_W_SAVE_DOCUMENT, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_DOCUMENT_STATUS,
                          KelmarDoc::EnumToStringW(m_pDocument->GetDocumentStatus()));
    writer->WriteContent(Holdwell::RefPtr<Markwell::XMLWriteStream>(&stream, true),
                         KelmarDoc::DocumentPtrC(m_pDocument), true);
    stream.EndWriteElement();
    stream.SetHoldOutput(false);
}

Holdwell::AutoPtr<SaveDocumentRequest> SaveDocumentRequest::Self()
{
    Holdwell::AutoPtr<SaveDocumentRequest> self;
    self.Attach(this, true);
    return self;
}

} // namespace KelmarNetCli
