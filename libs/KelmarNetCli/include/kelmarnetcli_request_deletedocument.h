// Deleting a stored document.
//
//   request body   <Document Key="<key>"/>
//   response       the envelope alone
#pragma once

#include <Holdwell_AutoPtr.h>
#include <KelmarDef_Keys.h>
#include <kelmarnetcli_clientrequest.h>

namespace KelmarNetCli {

// Made as Holdwell::AutoObject<DeleteDocumentRequest, Holdwell::RefObject>.
class DeleteDocumentRequest : public ClientRequest
{
public:
    using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;

    DeleteDocumentRequest(const NetConnection* pConnection, const DocKey& docKey);
    ~DeleteDocumentRequest() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return false; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    // Asserts "!m_DocKey.IsEmpty()".
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    Holdwell::AutoPtr<DeleteDocumentRequest> Self();

private:
    DocKey m_DocKey;
};

} // namespace KelmarNetCli
