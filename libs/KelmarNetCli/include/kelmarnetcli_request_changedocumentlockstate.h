// The lock state set on every stored document of a key range, narrowed by a filter;
// the server runs the change as one batch.
//
//   request body   <ChangeDocumentLockState LockState="<lsFree|lsReadOnly|lsNoReadWrite>"
//                   DetailedLogFile="<true|false>">
//                    the key range, always; then the filter, when set and not empty
//                  </ChangeDocumentLockState>
//                  (a lock state that is no member is written as an empty text)
//   response       <ChangeDocumentLockState [LogMessage="<text>"] ProcessedCount="<integer>"
//                   ProblematicCount="<integer>"/>
//                  counts read from their first digits, text after them ignored; an
//                  absent "ProblematicCount" fails as an invalid (empty) value
#pragma once

#include <Askwell_QueryInterfaces.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>
#include <kelmardoc_enums.h>
#include <kelmardoc_keyrange.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

namespace KelmarNetCli::Requests::ChangeDocumentLockState {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using FilterPtrC = Holdwell::CoPtrC<Askwell::IFilter>;

    Request(const NetConnection* pConnection, KelmarDoc::EnumLockState lockState, bool detailedLogFile,
            const KelmarDoc::KeyRange& keyRange, const FilterPtrC& pFilter);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    int GetProcessedCount() const { return m_nProcessedCount; }
    int GetProblematicCount() const { return m_nProblematicCount; }
    Textura::StringT<char16_t> GetLogMessage() const { return m_strLogMessage; }

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    KelmarDoc::EnumLockState m_LockState;
    KelmarDoc::KeyRange m_KeyRange;
    bool m_bDetailedLogFile;
    FilterPtrC m_pFilter;
    Textura::StringT<char16_t> m_strLogMessage;
    int m_nProcessedCount = 0;
    int m_nProblematicCount = 0;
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

} // namespace KelmarNetCli::Requests::ChangeDocumentLockState
