#include "indexcursors/kelmarnetsrv_response_indextermhitcursor_fetchelements.h"

#include "documents/kelmarnetsrv_clientchecks.h"
#include "indexcursors/kelmarnetsrv_cursorrequestbase.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>

#include <KelmarIdx_Hits.h>

#include <markwell_xmlwritestream.h>
#include <vosk_Inserters.h>

namespace KelmarNetSrv {
namespace Responses {
namespace IndexTermHitCursorFetchElements {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_indextermhitcursor_fetchelements";

namespace RC = KelmarNet::RequestConstants::IndexTermHitCursorFetchElements;
namespace AC = KelmarNet::ResponseConstants::IndexTermHitCursorFetchElements;

// Only the attributes that say something: adjacency 0 and empty texts are left out.
void WriteTermHit(Markwell::XMLWriteStream& writer, const Holdwell::CoPtr<KelmarIdx::ITermHit>& hit)
{
    writer.BeginWriteElement(AC::XML_ELEM_W_TERM_HIT);
    writer.WriteAttribute(AC::XML_ATTR_W_DOC_INFO_ID, hit->GetDocInfoID());
    writer.WriteAttribute(AC::XML_ATTR_W_BLOCK_INFO_ID, hit->GetBlockInfoID());
    writer.WriteAttribute(AC::XML_ATTR_W_ZONE_ID, hit->GetZoneID());
    if (const int adjacency = hit->GetTermAdjacency(); adjacency != 0)
        writer.WriteAttribute(AC::XML_ATTR_W_TERM_ADJACENCY, adjacency);
    writer.WriteAttribute(AC::XML_ATTR_W_DOCKEY, hit->GetDocKey());
    writer.WriteAttribute(AC::XML_ATTR_W_BLOCKKEY, hit->GetBlockKey());
    if (const Response::String text = hit->GetDocTypeDescr(); !text.IsEmpty())
        writer.WriteAttribute(AC::XML_ATTR_W_DOCTYPE_DESCR, text);
    if (const Response::String text = hit->GetDisplayLabel(); !text.IsEmpty())
        writer.WriteAttribute(AC::XML_ATTR_W_DISPLAY_LABEL, text);
    if (const Response::String text = hit->GetTermPath(); !text.IsEmpty())
        writer.WriteAttribute(AC::XML_ATTR_W_TERM_PATH, text);
    const Holdwell::CoPtrC<KelmarIdx::IReliableIndexItem> reliable(hit);
    if (!reliable.IsNull() && !reliable->IsReliable())
        writer.WriteAttribute(AC::XML_ATTR_W_RELIABLE, Response::String(u"false"));
    writer.EndWriteElement(AC::XML_ELEM_W_TERM_HIT);
}

} // namespace

Response::Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

Response::~Response() = default;

void Response::Execute()
{
    const NetClientTokenPtr token = IndexCursors::ClientTokenOf(*this, kFile, __LINE__);
    IndexCursors::CursorScope scope(*this, false, false);
    Holdwell::CoPtr<KelmarIdx::IIndex> index;
    Holdwell::CoPtr<KelmarIdx::ITermHitCursor> cursor =
        token->GetIndexTermHitCursor(m_Params.cursorID, index);
    // The index holds the hits of every document: a client that is no administrator
    // is handed, and counted, only those of documents it may read. The cursor's test
    // sees no more of a hit than whether it is reliable, so the walk goes on until
    // the count is made up of readable hits or the edge is reached.
    const Holdwell::CoPtrC<vosk::_IMatch> readable = ReadableHitsMatch(*token);
    scope.HoldIndexing();
    if (readable)
        scope.Reserve();
    scope.HoldIndex(index);
    // A peek walks a private clone, so the registered cursor keeps its place.
    if (m_Params.fetchMode == KelmarNet::cfmPeek)
        cursor = cursor->CreateClone();
    Holdwell::CoPtrC<vosk::_IMatch> matcher;
    if (m_Params.reliableOnly)
        matcher = KelmarIdx::CreateMatchReliableIndexItem();
    const bool forward = m_Params.direction == KelmarNet::cdiForward;
    if (!forward && m_Params.direction != KelmarNet::cdiBackward)
        Faulter::ThrowAssertException("m_Direction == cdiBackward", kFile, __LINE__);
    const auto fetch = [&](vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ITermHit>>& hits, int count) {
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ITermHit>> inserter(&hits);
        if (forward && matcher)
            cursor->GetNextElements(inserter, matcher, count);
        else if (forward)
            cursor->GetNextElements(inserter, count);
        else if (matcher)
            cursor->GetPrevElements(inserter, matcher, count);
        else
            cursor->GetPrevElements(inserter, count);
    };
    const int count = IndexCursors::BoundedFetchCount(*GetServer(), m_Params.count);
    if (!readable) {
        fetch(m_Hits, count);
    } else {
        vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ITermHit>> batch;
        // A walk that gives fewer than it was asked for has reached the edge.
        for (int asked = count; asked > 0; asked = count - m_Hits.Count()) {
            fetch(batch, asked);
            for (int i = 0; i < batch.Count(); ++i)
                if (readable->Match(Holdwell::CoPtrC<IUnknown>(batch[i])))
                    m_Hits.Add(batch[i]);
            if (batch.Count() < asked)
                break;
        }
    }
    m_EdgeStatus = forward ? IndexCursors::EndEdgeStatus(*cursor) : IndexCursors::StartEdgeStatus(*cursor);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    // What is held goes out every so many hits: the buffer stays small.
    constexpr int kHitsHeld = 256;
    writer.SetHoldOutput(true);
    writer.BeginWriteElement(AC::XML_ELEM_W_TERM_HITS);
    writer.WriteAttribute(AC::XML_ATTR_W_EDGE_STATUS, KelmarNet::EnumToStringW(m_EdgeStatus));
    for (int i = 0; i < m_Hits.Count(); ++i) {
        WriteTermHit(writer, m_Hits[i]);
        if ((i + 1) % kHitsHeld == 0)
            writer.FlushHeldOutput();
    }
    writer.EndWriteElement(AC::XML_ELEM_W_TERM_HITS);
    writer.SetHoldOutput(false);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    const IndexCursors::CursorBody body(
        qName, attributes, RC::XML_ELEM_W_INDEX_TERM_HIT_CURSOR_FETCH_ELEMENTS,
        {RC::XML_ATTR_W_ID, RC::XML_ATTR_W_DIRECTION, RC::XML_ATTR_W_FETCH_MODE, RC::XML_ATTR_W_COUNT,
         RC::XML_ATTR_W_RELIABLE_DESCRIPTORS_ONLY},
        m_OpenElements);
    Response::Params params;
    params.cursorID = body.Required(RC::XML_ATTR_W_ID);
    params.direction = body.Enum<KelmarNet::CursorDirectionEnum>(RC::XML_ATTR_W_DIRECTION,
                                                                 body.Required(RC::XML_ATTR_W_DIRECTION));
    // No presence check: an absent mode is the invalid empty value.
    params.fetchMode = body.Enum<KelmarNet::CursorFetchModeEnum>(RC::XML_ATTR_W_FETCH_MODE,
                                                                 body.Get(RC::XML_ATTR_W_FETCH_MODE));
    params.count = body.Count(RC::XML_ATTR_W_COUNT);
    params.reliableOnly = body.OptionalBool(RC::XML_ATTR_W_RELIABLE_DESCRIPTORS_ONLY, false);
    static_cast<Response&>(*m_pResponse).SetParams(params);
    PushElement(RC::XML_ELEM_W_INDEX_TERM_HIT_CURSOR_FETCH_ELEMENTS);
}

} // namespace IndexTermHitCursorFetchElements
} // namespace Responses
} // namespace KelmarNetSrv
