// The user ids of the clients that hold one document, of one kind of client.
//
//   request body   <Document Key="<key>" ClientType="<dctAny|dctReadOnly|dctEdit>"/>
//   response       <Users>
//                    <User ID="<user id>"/>     any number; "ID" required
//                  </Users>
//                  success when "Users" ends; the ids in answer order
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_Keys.h>
#include <KelmarUser_IDs.h>
#include <kelmardoc_enums.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>
#include <vosk_Arrays.h>
#include <vosk_Iterators.h>

namespace KelmarNetCli::Requests::GetDocumentClients {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;

    // Asserts a key.
    Request(const NetConnection* pConnection, const DocKey& docKey, KelmarDoc::DocumentClientType clientType);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    // Empties the user ids first, so that they are this answer's alone.
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    vosk::IteratorT_<KelmarUser::UserID> GetUserIDs() const;

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    DocKey m_DocKey;
    KelmarDoc::DocumentClientType m_ClientType;
    vosk::ArrayT<KelmarUser::UserID> m_UserIDs;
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
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::GetDocumentClients
