// Handing the server a document held outside the session's pool, as the compressed
// XML blob of one document under its key.
//
//   request body   <UploadDocument DocKey="<key>" Blob="<hexadecimal digits>"/>
//                  (the digits upper case, two a byte, the high one first; the XML
//                  write stream ends a line after every 70th byte, which the server
//                  reads as blanks between pairs)
//   response       the envelope alone
//
// Neither key nor blob is checked: the server refuses a key outside the user's key
// ranges.
#pragma once

#include <Holdwell_AutoPtr.h>
#include <KelmarDef_Keys.h>
#include <kelmarnetcli_clientrequest.h>

namespace KelmarNetCli::Requests::UploadDocument {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;

    Request(const NetConnection* pConnection, const DocKey& docKey, const Textura::StringT<char>& blob);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return false; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    Holdwell::AutoPtr<Request> Self();

private:
    DocKey m_DocKey;
    Textura::StringT<char> m_Blob;
};

using RequestPtr = Holdwell::AutoPtr<Request>;

} // namespace KelmarNetCli::Requests::UploadDocument
