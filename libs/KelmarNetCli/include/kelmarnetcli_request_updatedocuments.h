// Hands a document updater to the server, which runs it as a task of the client and
// answers at once with the task id; the caller follows the task with "TaskStatus".
//
//   request body   <DocumentUpdater DocumentDefID="<id>" SQL="<the updater's SQL>">
//                    <Item>                                 one an item that says anything
//                      <SearchFields GroupPath="<path>">    left out with neither search
//                        <Field ID=".." Value=".." Parent=".."/>   fields nor group path;
//                      </SearchFields>                      "GroupPath" only when set
//                      <TargetFields>                       always, empty or not
//                        <Field ID="<tag path>" Value="<mask>" Parent="pf..."/>
//                      </TargetFields>
//                    </Item>
//                  </DocumentUpdater>
//                  nothing at all for an updater that is not a KelmarDoc::DocumentUpdater
//   response       <Task ID="<task id>"/>                  "ID" required
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>
#include <kelmardoc_documentupdater.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

namespace KelmarNetCli::Requests::UpdateDocuments {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using WStr = Textura::StringT<char16_t>;
    using UpdaterPtr = Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase>;

    // Asserts "!pUpdater.IsEmpty()", then "!docDefID.IsEmpty()".
    Request(const NetConnection* pConnection, UpdaterPtr pUpdater, const WStr& docDefID);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    // An updater whose items are not an UpdateDocumentSpec raises the invalid-cast error;
    // one without items fails "pUpdateDocSpec->Count() > 0".
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // Empty until an answer gave one.
    Vexbind::COMID GetTaskID() const { return m_TaskID; }
    void SetTaskID(const WStr& text) { m_TaskID = Vexbind::COMID(text); }

    Holdwell::AutoPtr<Request> Self();

private:
    UpdaterPtr m_pDocumentUpdater;
    WStr m_strDocDefID;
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

} // namespace KelmarNetCli::Requests::UpdateDocuments
