// Whether a document is stored.
//
//   request body   <DocumentInfo Type="DocumentExists" DocumentDefID="<id>" Key="<key>"/>
//   response       the family's "DocumentInfo"; GetValueAsBool is the answer
#pragma once

#include <KelmarDef_Keys.h>
#include <kelmarnetcli_request_documentinfobase.h>

namespace KelmarNetCli::Requests::DocumentExists {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public DocumentInfoBase::Request
{
public:
    using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;

    // Asserts "!docDefID.IsEmpty()", then "!docKey.IsEmpty()".
    Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& docDefID, const DocKey& docKey);
    ~Request() override;

    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

private:
    Textura::StringT<char16_t> m_strDocDefID;
    DocKey m_DocKey;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

} // namespace KelmarNetCli::Requests::DocumentExists
