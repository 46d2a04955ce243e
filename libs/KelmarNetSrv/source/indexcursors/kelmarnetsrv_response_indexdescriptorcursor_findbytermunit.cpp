/*
 * Runs a term search on a descriptor cursor the client has already registered and answers whether
 * it hit. DoStartElement turns the attributes of the body element into a Params and hands it to
 * the Response; Execute looks the cursor up through the client token and searches;
 * _DoWriteResponse writes the flag that Execute left in m_bFound. The steps must run in that
 * order, since an answer written before Execute would simply say false.
 */
#include "indexcursors/kelmarnetsrv_response_indexdescriptorcursor_findbytermunit.h"
#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <KelmarDef_Enums.h>
#include <KelmarIdx_Enums.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexDescriptorCursorFindByTermUnit {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indexdescriptorcursor_findbytermunit";

namespace RC = KelmarNet::RequestConstants::IndexDescriptorCursorFindByTermUnit;
namespace AC = KelmarNet::ResponseConstants::IndexDescriptorCursorFindByTermUnit;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = IndexCursors::ClientTokenOf(*this, kFile, __LINE__);
    IndexCursors::CursorScope scope(*this, true, false);
    Holdwell::CoPtr<KelmarIdx::IIndex> index;
    const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor =
        token->GetIndexDescriptorCursor(m_Params.cursorID, index);
    // The lookup hands back the index as a second result, so the scope can take it only now. The
    // scope is declared before both pointers and therefore outlives them when Execute returns.
    scope.HoldIndex(index);
    // Only cdiBackward leads to FindLast; every other direction value takes FindFirst.
    m_bFound = m_Params.direction == KelmarNet::cdiBackward
                   ? cursor->FindLast(m_Params.term, m_Params.comparisonCase, m_Params.partial)
                   : cursor->FindFirst(m_Params.term, m_Params.comparisonCase, m_Params.partial);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_FIND_BY_TERM_UNIT_RESULT);
    writer.WriteAttribute(AC::XML_ATTR_W_FOUND, m_bFound);
    writer.EndWriteElement(AC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_FIND_BY_TERM_UNIT_RESULT);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(
        qName, attributes, RC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_FIND_BY_TERM_UNIT,
        {RC::XML_ATTR_W_ID, RC::XML_ATTR_W_TERM_TYPE, RC::XML_ATTR_W_TERM_VALUE, RC::XML_ATTR_W_DIRECTION,
         RC::XML_ATTR_W_PARTIAL, RC::XML_ATTR_W_COMPARISON_CASE},
        m_OpenElements);
    Response::Params params;
    params.cursorID = body.Required(RC::XML_ATTR_W_ID);
    const auto type = body.Enum<KelmarDef::FieldTypeEnum>(RC::XML_ATTR_W_TERM_TYPE,
                                                          body.Required(RC::XML_ATTR_W_TERM_TYPE));
    // Its missing check comes early, its conversion last.
    const Response::String comparisonCase = body.Required(RC::XML_ATTR_W_COMPARISON_CASE);
    params.direction = body.Enum<KelmarNet::CursorDirectionEnum>(RC::XML_ATTR_W_DIRECTION,
                                                                 body.Required(RC::XML_ATTR_W_DIRECTION));
    params.partial = body.Bool(RC::XML_ATTR_W_PARTIAL, body.Required(RC::XML_ATTR_W_PARTIAL));
    params.comparisonCase =
        body.Enum<KelmarIdx::ComparisonCaseEnum>(RC::XML_ATTR_W_COMPARISON_CASE, comparisonCase);
    // Term value is the one attribute read with Get instead of Required, so nothing here insists
    // on it. The term is built after the type has been converted because it needs both.
    params.term = KelmarIdx::TermUnit(body.Get(RC::XML_ATTR_W_TERM_VALUE), type);
    // The cast is unchecked, so this reader must be paired with the Response of this same
    // namespace.
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_DESCRIPTOR_CURSOR_FIND_BY_TERM_UNIT);
}

} // namespace IndexDescriptorCursorFindByTermUnit
} // namespace Responses
} // namespace KelmarNetSrv
