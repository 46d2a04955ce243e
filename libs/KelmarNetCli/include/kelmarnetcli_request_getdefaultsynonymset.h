// The server's default synonym set, read into the caller's set.
//
//   request body   <GetDefaultSynonymSet/>
//   response       the synonym-set document, read by the index library's synonym-set
//                  reader into the given set (every check, and its messages, are that
//                  reader's)
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarIdx_Synonyms.h>
#include <KelmarIdx_SynonymsXML.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

#include <memory>

namespace KelmarNetCli::Requests::GetDefaultSynonymSet {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    // Asserts a set.
    Request(const NetConnection* pConnection, const KelmarIdx::SynonymSetPtr& pSynonymSet);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // The set given to the constructor.
    KelmarIdx::SynonymSetPtr GetSynonymSet() const { return m_pSynonymSet; }

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    KelmarIdx::SynonymSetPtr m_pSynonymSet;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

// Made as Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>. Hands every
// element to its list reader and takes the list reader's completion as its own.
class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    ResponseReaderImpl();
    explicit ResponseReaderImpl(XMLResponseReader* reader);
    ~ResponseReaderImpl() override;

    RequestPtr GetRequest();
    RequestPtrC GetRequest() const;
    void BeforeRead() override;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;

private:
    // Made in BeforeRead.
    std::unique_ptr<KelmarIdx::XMLSynonymSetReaderImpl> m_pListReader;
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::GetDefaultSynonymSet
