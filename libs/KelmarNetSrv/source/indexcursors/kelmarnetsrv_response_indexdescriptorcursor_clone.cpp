/*
 * Duplicates a client's descriptor cursor and answers with the id of the copy. The reader puts the
 * source cursor's id into the response's parameters, Execute makes the clone and registers it with
 * the client token, and _DoWriteResponse writes its id. Execute has to come before the writing,
 * since it is what sets m_pClone.
 */
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_clone.h"
#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlwritestream.h>
#include <vosk_ObjectWithIDTraits.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexDescriptorCursorClone {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indexdescriptorcursor_clone";

namespace RC = KelmarNet::RequestConstants::IndexDescriptorCursorClone;
namespace AC = KelmarNet::ResponseConstants::IndexDescriptorCursorClone;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = IndexCursors::ClientTokenOf(*this, kFile, __LINE__);
    // Both guards are taken before the lookup, so the index lock below comes third, as the scope
    // requires.
    IndexCursors::CursorScope scope(*this, true, true);
    if (m_Params.cursorID.IsEmpty())
        Faulter::ThrowAssertException("!m_strCursorID.IsEmpty()", kFile, __LINE__);
    Holdwell::CoPtr<KelmarIdx::IIndex> index;
    const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor =
        token->GetIndexDescriptorCursor(m_Params.cursorID, index);
    // The index is known only after the lookup has filled it in; from here the lock covers both
    // the cloning and the registration.
    scope.HoldIndex(index);
    // A refused clone is never made.
    token->CheckIndexCursorBound();
    m_pClone = cursor->CreateClone();
    // The clone is registered with the index of its source, so both cursors belong to the same
    // one.
    token->RegisterIndexDescriptorCursor(m_pClone, index);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR);
    // The id is reached through the IObjectWithID interface of the clone.
    writer.WriteAttribute(AC::XML_ATTR_W_CLONE_CURSOR_ID,
                          Holdwell::CoPtrC<vosk::IObjectWithID>(m_pClone)->GetID());
    writer.EndWriteElement(AC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(qName, attributes, RC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_CLONE,
                                        {RC::XML_ATTR_W_ID}, m_OpenElements);
    Response::Params params;
    params.cursorID = body.Required(RC::XML_ATTR_W_ID);
    static_cast<Response&>(*m_pResponse).SetParams(params);
    // Marks the element as open, so that a second element inside it meets the must-be-root error.
    PushElement(RC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_CLONE);
}

} // namespace IndexDescriptorCursorClone
} // namespace Responses
} // namespace KelmarNetSrv
