// Saving a client document. One class sends four type strings, picked from the
// document when the envelope is written:
//
//   definition set named exactly "KelmarStorageDefinitionSet"   new   type string
//   yes                                                          yes   "SaveNewPropertyDocument"
//   yes                                                          no    "SavePropertyDocument"
//   no                                                           yes   "SaveNewDocument"
//   no                                                           no    "SaveDocument"
//
//   request body   <SaveDocument DocumentStatus="<dsNew|dsUpdated|dsReviewed|dsPublished>">
//                    the document element of the document XML format, with its
//                    namespace declaration, written straight into the request
//                  </SaveDocument>
//   response       the envelope alone; the server's plain success (the envelope with
//                  nothing but white space in it, in UTF-8) is taken without the XML
//                  parser, with the parse's result
//
// Made by SessionBase::CreateSaveDocumentRequest; the document is checked when the
// request is written, not when it is built.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <kelmarnetcli_clientrequest.h>

namespace KelmarNetCli {

class NetDocument;

// Made as Holdwell::AutoObject<SaveDocumentRequest, Holdwell::RefObject>.
class SaveDocumentRequest : public ClientRequest
{
public:
    SaveDocumentRequest(const NetConnection* pConnection, Holdwell::AutoPtrC<NetDocument> pDocument);
    ~SaveDocumentRequest() override;

    // Asserts "!m_pDocument.IsEmpty()", then "!pDef.IsEmpty()" (the definition set of
    // the document's definition).
    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return false; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    // Asserts "!m_pDocument.IsEmpty()".
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    Holdwell::AutoPtr<SaveDocumentRequest> Self();

    // Every answer parsed (the reading to compare the plain success with).
    void SetParserOnly(bool parserOnly) { m_bParserOnly = parserOnly; }

private:
    Holdwell::AutoPtrC<NetDocument> m_pDocument;
    bool m_bParserOnly = false;
};

} // namespace KelmarNetCli
