/*
 * Answers how many sections an index has. DoStartElement passes the index id on, Execute opens
 * that index through the client token and stores the count, and _DoWriteResponse writes the stored
 * number without going back to the index.
 */
#include "indexcursors/kelmarnetsrv_response_indexgetsectioncount.h"
#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexGetSectionCount {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indexgetsectioncount";

namespace RC = KelmarNet::RequestConstants::IndexGetSectionCount;
namespace AC = KelmarNet::ResponseConstants::IndexGetSectionCount;

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = IndexCursors::ClientTokenOf(*this, kFile, __LINE__);
    IndexCursors::CursorScope scope(*this, true, false);
    const Holdwell::CoPtr<KelmarIdx::IIndex> index = token->OpenIndex(m_Params.indexID);
    // The index is handed over before it is asked for anything, so the scope already holds it
    // while the sections are counted.
    scope.HoldIndex(index);
    m_nSectionCount = index->GetSectionCount();
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_INDEX_SECTION_COUNT);
    // std::int64_t is long on some platforms and long long on others; the cast gives
    // WriteAttribute the same argument type on each of them.
    writer.WriteAttribute(AC::XML_ATTR_W_VALUE, static_cast<long long>(m_nSectionCount));
    writer.EndWriteElement(AC::XML_ELEM_W_INDEX_SECTION_COUNT);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(qName, attributes, RC::XML_ELEM_W_INDEX_GETSECTIONCOUNT,
                                        {RC::XML_ATTR_W_INDEX_ID}, m_OpenElements);
    // The index id is the sole parameter, and Required is its only check here; whether such an
    // index exists is first put to the token in Execute.
    Response::Params params;
    params.indexID = body.Required(RC::XML_ATTR_W_INDEX_ID);
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_GETSECTIONCOUNT);
}

} // namespace IndexGetSectionCount
} // namespace Responses
} // namespace KelmarNetSrv
