// The next range of keys of one type that the server reserves for this client.
//
//   request body   <GetKeyRange Type="<key type>" Count="<decimal, any sign>"/>
//                  both always written
//   response       <KeyRange Value="<first key>" Value2="<last key>"/>
//                  accepted at any depth, a nested one replacing the keys; other
//                  attributes ignored; both keys required, normalised as block keys
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_Keys.h>
#include <Textura_String.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

namespace KelmarNetCli::Requests::GetKeyRange {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using BlockKey = KelmarDef::KeyT<KelmarDef::BlockKeyTraits>;

    Request(const NetConnection* pConnection, int count);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    void SetType(const Textura::StringT<char16_t>& type) { m_strType = type; }
    // Both empty until an answer was read.
    void GetKeys(BlockKey& first, BlockKey& last) const
    {
        first = m_FirstKey;
        last = m_LastKey;
    }

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    int m_nCount;
    Textura::StringT<char16_t> m_strType;
    BlockKey m_FirstKey;
    BlockKey m_LastKey;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

// Made as Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>.
class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    ResponseReaderImpl() = default;
    explicit ResponseReaderImpl(XMLResponseReader* reader) : XMLResponseReaderImplBase(reader) {}

    RequestPtr GetRequest();
    RequestPtrC GetRequest() const;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::GetKeyRange
