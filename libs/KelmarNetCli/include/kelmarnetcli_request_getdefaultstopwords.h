// The server's default stop-word list.
//
//   request body   <GetDefaultStopWords/>
//   response       the stop-word list document, read by the index library's stop-word
//                  reader (every check of the list, and its messages, are that
//                  reader's; a word given twice is its duplicate error)
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarIdx_WordListsXML.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>
#include <vosk_HashTables.h>
#include <vosk_Strings.h>

#include <memory>

namespace KelmarNetCli::Requests::GetDefaultStopWords {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using Words = vosk::HashTableT<Textura::StringT<char16_t>,
                                   vosk::HashTableTraits_String<Textura::StringT<char16_t>, 1>>;

    explicit Request(const NetConnection* pConnection);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    const Words& GetWords() const { return m_Words; }

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    Words m_Words;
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
    std::unique_ptr<KelmarIdx::XMLStopWordsReaderImpl> m_pListReader;
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::GetDefaultStopWords
