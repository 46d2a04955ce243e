/*
 * Looks up one descriptor of an index by its number and writes it out with its section, term and
 * counts. Unlike the cursor requests it needs no registered cursor: Execute opens the index by id
 * and keeps the descriptor and a success flag in members. _DoWriteResponse reads the descriptor's
 * properties only then, after Execute's scope has ended, so m_pDescriptor must stay set until the
 * answer is written.
 */
#include "indexcursors/kelmarnetsrv_response_indexfinddescriptorbyid.h"
#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <KelmarDef_Enums.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexFindDescriptorByID {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indexfinddescriptorbyid";

namespace RC = KelmarNet::RequestConstants::IndexFindDescriptorByID;
namespace AC = KelmarNet::ResponseConstants::IndexFindDescriptorByID;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = IndexCursors::ClientTokenOf(*this, kFile, __LINE__);
    IndexCursors::CursorScope scope(*this, true, false);
    const Holdwell::CoPtr<KelmarIdx::IIndex> index = token->OpenIndex(m_Params.indexID);
    scope.HoldIndex(index);
    // The descriptor comes back through the second argument; the writer touches it only if the
    // result is true.
    m_bResult = index->FindDescriptorByID(m_Params.descriptorID, m_pDescriptor);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    // The outer element takes its name from the request constants, not the answer's, so the answer
    // repeats the request's element name. The closing call must use the same constant.
    writer.BeginWriteElement(RC::XML_ELEM_W_INDEX_FINDDESCRIPTORBYID);
    writer.WriteAttribute(AC::XML_ATTR_W_RESULT, m_bResult);
    if (m_bResult) {
        // Every engine descriptor is a reliable item; another fails the cast here.
        const Holdwell::CoPtrC<KelmarIdx::IReliableIndexItem> reliable(m_pDescriptor);
        const KelmarIdx::SectionSpec spec = m_pDescriptor->GetSectionSpec();
        const KelmarIdx::TermUnit term = m_pDescriptor->GetTermUnit();
        writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_DESCRIPTOR);
        writer.WriteAttribute(AC::XML_ATTR_W_SECTION_ID, spec.GetID());
        writer.WriteAttribute(AC::XML_ATTR_W_SECTION_DISPLAY_LABEL, spec.GetDisplayLabel());
        // Zero and negative parent ids both count as no parent: 7 is written, 0 leaves the
        // attribute out.
        if (const int parent = m_pDescriptor->GetParentDescriptorID(); parent > 0)
            writer.WriteAttribute(AC::XML_ATTR_W_PARENT_DESCRIPTOR_ID, parent);
        writer.WriteAttribute(AC::XML_ATTR_W_TERM_TYPE, KelmarDef::EnumToStringW(term.GetTermType()));
        writer.WriteAttribute(AC::XML_ATTR_W_TERM_VALUE, term.GetTerm());
        // This test and the one for hits compare with 0 instead of asking for a positive number,
        // so a negative count would be written.
        if (const int nested = m_pDescriptor->GetNestedDescriptorCount(); nested != 0)
            writer.WriteAttribute(AC::XML_ATTR_W_NESTED_DESCRIPTOR_COUNT, nested);
        if (const int hits = m_pDescriptor->GetTermHitCount(); hits != 0)
            writer.WriteAttribute(AC::XML_ATTR_W_TERM_HIT_COUNT, hits);
        if (!reliable->IsReliable())
            writer.WriteAttribute(AC::XML_ATTR_W_RELIABLE, false);
        writer.EndWriteElement(AC::XML_ELEM_W_INDEX_DESCRIPTOR);
    }
    writer.EndWriteElement(RC::XML_ELEM_W_INDEX_FINDDESCRIPTORBYID);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(qName, attributes, RC::XML_ELEM_W_INDEX_FINDDESCRIPTORBYID,
                                        {RC::XML_ATTR_W_INDEX_ID, RC::XML_ATTR_W_DESCRIPTOR_ID},
                                        m_OpenElements);
    Response::Params params;
    params.indexID = body.Required(RC::XML_ATTR_W_INDEX_ID);
    // Required is an argument of Int and so runs first: a missing number is dealt with before its
    // text is converted.
    params.descriptorID =
        body.Int(RC::XML_ATTR_W_DESCRIPTOR_ID, body.Required(RC::XML_ATTR_W_DESCRIPTOR_ID), 10);
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_FINDDESCRIPTORBYID);
}

} // namespace IndexFindDescriptorByID
} // namespace Responses
} // namespace KelmarNetSrv
