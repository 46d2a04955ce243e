// Announcing that this client holds a stored document open for reading or editing.
//
//   request body   <Document Key="<key>" ClientType="<dctReadOnly|dctEdit>"/>
//   response       the envelope alone
#pragma once

#include <Holdwell_AutoPtr.h>
#include <KelmarDef_Keys.h>
#include <kelmardoc_enums.h>
#include <kelmarnetcli_clientrequest.h>

namespace KelmarNetCli::Requests::RegisterDocumentClient {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;

    // Asserts "!m_DocKey.IsEmpty()".
    Request(const NetConnection* pConnection, const DocKey& docKey, KelmarDoc::DocumentClientType clientType);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return false; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    Holdwell::AutoPtr<Request> Self();

private:
    DocKey m_DocKey;
    KelmarDoc::DocumentClientType m_ClientType;
};

using RequestPtr = Holdwell::AutoPtr<Request>;

} // namespace KelmarNetCli::Requests::RegisterDocumentClient
