// Starts a selection task on the server: the server writes the documents that the
// query selects into a result file of its own and answers at once with the task id.
//
//   request body   the query's "Query" element
//   response       <Task ID="<task id>"/>          "ID" required
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_DocumentDef.h>
#include <Vexbind_COMID.h>
#include <kelmardoc_documentqueries.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

namespace KelmarNetCli::Requests::SelectDocumentsPhase1 {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using QueryPtrC = Holdwell::AutoPtrC<KelmarDoc::DocumentQuery>;

    // Asserts "!pQuery.IsEmpty()".
    Request(const NetConnection* pConnection, const QueryPtrC& pQuery);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    void SetTaskID(const Vexbind::COMID& taskID);
    // Empty until an answer gave one.
    Vexbind::COMID GetTaskID() const { return m_TaskID; }

    Holdwell::AutoPtr<Request> Self();

private:
    QueryPtrC m_pQuery;
    Vexbind::COMID m_TaskID;
};

using RequestPtr = Holdwell::AutoPtr<Request>;

// Made as Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>.
class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    ResponseReaderImpl() = default;
    explicit ResponseReaderImpl(XMLResponseReader* reader) : XMLResponseReaderImplBase(reader) {}

    RequestPtr GetRequest();
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace KelmarNetCli::Requests::SelectDocumentsPhase1
