// "GetDefaultStopWords", "GetDefaultPositiveWords" and "GetDefaultSynonymSet": a
// logged-on client fetches the default word lists of the server's indexer, so that it
// works with the lists the server indexes with.
//
//   request body   <GetDefaultStopWords/>   (attributes are not looked at)
//   answer         <kx:StopWordSet xmlns:kx="http://kelmar.org/Kelmar/DefService/XMLSchema">
//                    <kx:StopWords><kx:StopWord Value="der"/>...</kx:StopWords>
//                  </kx:StopWordSet>
//
// | type                      | file (the host's name, else)  | answer's root element |
// |---------------------------|-------------------------------|-----------------------|
// | "GetDefaultStopWords"     | "StopWords.xml"               | "kx:StopWordSet"      |
// | "GetDefaultPositiveWords" | "PositiveWords.xml"           | "kx:PositiveWordSet"  |
// | "GetDefaultSynonymSet"    | "SynonymSetWords.xml"         | "kx:SynonymSet"       |
//
// The names are the server index service's; a relative name is taken in the server's
// current folder. The file is read again for every request, so an edited list goes
// out from the next request on; a missing file is an empty list, one the list reader
// refuses fails the request with the reader's text and sends no list. Words go out in
// the set's own order.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <Holdwell_AutoPtr.h>
#include <KelmarIdx_Synonyms.h>
#include <kelmardoc_document.h>

namespace KelmarNetSrv {
namespace Responses {

namespace GetDefaultStopWords {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    const KelmarDoc::WordSet& GetWords() const { return m_Words; }

private:
    KelmarDoc::WordSet m_Words;
};

// The root element "GetDefaultStopWords".
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace GetDefaultStopWords

namespace GetDefaultPositiveWords {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    const KelmarDoc::WordSet& GetWords() const { return m_Words; }

private:
    KelmarDoc::WordSet m_Words;
};

// The root element "GetDefaultPositiveWords".
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace GetDefaultPositiveWords

namespace GetDefaultSynonymSet {

class Response : public AuthenticResponse
{
public:
    // With a new, empty synonym set.
    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    KelmarIdx::SynonymSetPtrC GetSynonymSet() const { return KelmarIdx::SynonymSetPtrC(m_pSynonymSet); }

private:
    Holdwell::AutoPtr<KelmarIdx::SynonymSet> m_pSynonymSet;
};

// The root element "GetDefaultSynonymSet".
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace GetDefaultSynonymSet

} // namespace Responses
} // namespace KelmarNetSrv
