/*
 * Starts a background task that fetches elements from a registered query cursor, and answers at
 * once with the task's id instead of the elements. DoStartElement reads the cursor id and the
 * count; Execute finds the cursor, creates the task and lets it run; _DoWriteResponse writes the
 * id. The answer therefore says nothing about how the fetch went.
 */
#include "indexcursors/kelmarnetsrv_response_indexquerycursor_fetchelements.h"

#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <kelmarnetsrv_clienttaskmanager.h>
#include <kelmarnetsrv_indexquerycursortasks.h>
#include <kelmarnetsrv_response_getselectdocumentsfile.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <KelmarIdx_Enums.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>

#include <markwell_xmlwritestream.h>
#include <vosk_Inserters.h>
#include <vosk_ObjectWithIDTraits.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexQueryCursorFetchElements {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indexquerycursor_fetchelements";

namespace RC = KelmarNet::RequestConstants::IndexQueryCursorFetchElements;
namespace AC = KelmarNet::ResponseConstants::IndexQueryCursorFetchElements;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = IndexCursors::ClientTokenOf(*this, kFile, __LINE__);
    Holdwell::CoPtr<KelmarIdx::IIndex> index;
    // No CursorScope is set up here, unlike in the descriptor requests: cursor and index go to the
    // task, which works with them after this call.
    const Holdwell::CoPtr<KelmarIdx::IQueryCursor> cursor =
        token->GetIndexQueryCursor(m_Params.cursorID, index);
    // The task bounds the count by the server's MaxHitsPerFetch itself.
    const Holdwell::CoPtr<IndexQueryCursorFetchElementsTaskThread> task(
        new Holdwell::UnknownImplT<IndexQueryCursorFetchElementsTaskThread>(token, cursor, index,
                                                                            m_Params.count));
    // The id is all the Response keeps of the task, as the local pointer is gone when Execute
    // returns. It is taken before the task starts to run.
    m_TaskID = task->GetTaskID();
    // Resume comes last: token, cursor, index and count were all given to the constructor, so
    // nothing is left to set on a running task.
    task->Resume();
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_TASK);
    writer.WriteAttribute(AC::XML_ATTR_W_TASK_ID, m_TaskID.GetString());
    writer.EndWriteElement(AC::XML_ELEM_W_TASK);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(qName, attributes, RC::XML_ELEM_W_INDEX_QUERY_CURSOR_FETCH_ELEMENTS,
                                        {RC::XML_ATTR_W_ID, RC::XML_ATTR_W_COUNT}, m_OpenElements);
    Response::Params params;
    params.cursorID = body.Required(RC::XML_ATTR_W_ID);
    // Read without Required, and passed on unchanged by Execute.
    params.count = body.Count(RC::XML_ATTR_W_COUNT);
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_QUERY_CURSOR_FETCH_ELEMENTS);
}

} // namespace IndexQueryCursorFetchElements
} // namespace Responses
} // namespace KelmarNetSrv
