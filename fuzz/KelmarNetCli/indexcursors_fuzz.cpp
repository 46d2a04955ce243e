// Any bytes as the body of a server's answer to a query-cursor, section-cursor or
// term-hit-cursor request, read by that kind's reader: every outcome is a result or an
// error of the system's family, and what a fetch hands out is a whole object. The
// first byte chooses the reader (bits 2 to 6) and the encoding (bit 1).
#include "responsebody.h"

#include <Faulter_Exceptions.h>
#include <Holdwell_RefObject.h>
#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_netconnectionservice.h>
#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_request_indexquerycursor_fetchelements.h>
#include <kelmarnetcli_request_indexquerycursor_fetchelements2.h>
#include <kelmarnetcli_request_indexquerycursor_getedgestatus.h>
#include <kelmarnetcli_request_indexquerycursor_open.h>
#include <kelmarnetcli_request_indexquerycursor_open2.h>
#include <kelmarnetcli_request_indexsectioncursor_clone.h>
#include <kelmarnetcli_request_indexsectioncursor_fetchelements.h>
#include <kelmarnetcli_request_indexsectioncursor_find.h>
#include <kelmarnetcli_request_indexsectioncursor_getedgestatus.h>
#include <kelmarnetcli_request_indexsectioncursor_move.h>
#include <kelmarnetcli_request_indexsectioncursor_open.h>
#include <kelmarnetcli_request_indextermhitcursor_clone.h>
#include <kelmarnetcli_request_indextermhitcursor_fetchelements.h>
#include <kelmarnetcli_request_indextermhitcursor_getedgestatus.h>
#include <kelmarnetcli_request_indextermhitcursor_move.h>
#include <kelmarnetcli_request_indextermhitcursor_open.h>
#include <kelmarnetcli_session.h>

#include <KelmarIdx_IndexProxies.h>
#include <vosk_Arrays.h>
#include <vosk_Inserters.h>

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

namespace R = KelmarNetCli::Requests;
// Builds a request as a local of its case, with the reference counting that RefObject supplies, so
// it is destroyed when the case ends and carries nothing over to the next input.
template <class T>
using Object = Holdwell::AutoObject<T, Holdwell::RefObject>;
// The cursor ID given to requests that act on an already opened cursor. No cursor is opened under
// it: the answer comes straight from the input, so the name only has to be present.
const Textura::StringT<char16_t> kCursor(u"c1");

// Reads the body with the request and returns whether it was read as a success.
template <class Kind>
bool Read(Kind& request, const Vexbind::COMID& id, const char* body, int length,
          Markwell::XMLEncoding encoding)
{
    // Set before the read, so each answer is read under the same seed ID. The requests that
    // already got this ID in their constructor simply get it again.
    request.SetRequestID(id);
    // An error raised here passes through to the catch at the end of the target, so the check
    // after a Read runs only if it returned.
    return request.DoReadResponse(body, length, encoding);
}

// Aborts on a null element; an empty array passes. It has to come before anything that
// dereferences the items.
template <class T>
void CheckWhole(const vosk::ArrayT<Holdwell::CoPtr<T>>& items)
{
    for (int n = 0; n < items.Count(); ++n)
        if (items[n].IsNull())
            std::abort();
}

// A remote index whose requests go over the session's connection, which is not open.
// Its opening sends nothing and fails on the missing index definition, but the proxy
// keeps the session's services, and with them the connection, which is all the
// requests take from it while their answers are read.
Holdwell::CoPtr<KelmarNetCli::NetIndex> ReadingIndex(const KelmarNetCli::NetConnectionPtr& connection)
{
    // Made on the first call only, with that call's connection; a later call with another
    // connection would still get this session. The lambda captures by reference, which holds
    // because it runs at once, during the initialisation.
    static const Holdwell::AutoPtr<KelmarNetCli::Session> session = [&] {
        const Holdwell::AutoPtr<KelmarNetCli::Session> made = KelmarNetCli::Session::CreateSession();
        // The connection has to be in the session before the index takes the session's services
        // below, since the index gets its connection through them.
        made->GetConnectionService_()->SetNetConnection(connection);
        return made;
    }();
    const Holdwell::CoPtr<KelmarNetCli::NetIndex> index = KelmarNetCli::NetIndex::Create();
    try {
        index->ConnectToRemoteIndex(session->GetServices(), u"I1");
    } catch (const Faulter::InformativeException&) {
    }
    // Confirms that the failed opening still left the index with this very connection, by
    // comparing the pointers.
    if (index->GetConnection().Get() != connection.Get())
        std::abort();
    return index;
}

} // namespace

// A broken rule ends the process through abort. An exception outside the InformativeException
// family is not caught here, so it ends the run as well.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The last argument is the mask of the first byte's encoding bit: 2 is bit 1, which leaves
    // bits 2 to 6 for the choice of reader. The first byte is looked at again only after the check
    // below.
    const std::optional<KelmarNetCliFuzz::ResponseBody> input =
        KelmarNetCliFuzz::ResponseBody::Of(data, size, 2);
    if (!input)
        return 0;
    // These names refer into input, so they are good for as long as it lives, which is the whole
    // call.
    const auto& [body, length, encoding] = *input;
    const KelmarNetCli::NetConnectionPtr& connection = KelmarNetCliFuzz::Connection();
    // Built with the first accepted input and shared by the later ones, so the failing attempt to
    // open is made once and not per input.
    static const Holdwell::CoPtr<KelmarNetCli::NetIndex> index = ReadingIndex(connection);
    const Vexbind::COMID& id = KelmarNetCliFuzz::SeedRequestID();
    try {
        // For example, a first byte of 0x0C gives 12 >> 2 = 3, the query cursor's FetchElements;
        // 0x0E gives 3 too, with the other encoding. Bits 0 and 7 have no part in the choice.
        switch ((data[0] >> 2) & 31) {
        case 1: {
            const Holdwell::CoPtrC<KelmarIdx::IIndexQuery> query(
                KelmarIdx::IndexQuery::Create(u"a", Holdwell::CoPtr<IUnknown>(), KelmarIdx::ccCaseSensitive,
                                              Holdwell::CoPtr<vosk::IQueryTerminateStatus>(), false));
            Object<R::IndexQueryCursorOpen::Request> open(index.Get(), query);
            // A task answer read names its task.
            if (Read(open, id, body, length, encoding) && open.GetTaskID().IsEmpty())
                std::abort();
            break;
        }
        case 2: {
            // A successful read is not enough to expect a cursor here: GetResult must be true as
            // well, so a success without a result may leave the cursor ID empty.
            Object<R::IndexQueryCursorOpen2::Request> open(connection.Get(), id);
            // A cursor answered is named.
            if (Read(open, id, body, length, encoding) && open.GetResult() && open.GetCursorID().IsEmpty())
                std::abort();
            break;
        }
        case 3: {
            // Like the first kind of opening, this fetch is answered with a task, so the check is
            // on the task ID and there is no inserter to fill.
            Object<R::IndexQueryCursorFetchElements::Request> fetch(index.Get(), kCursor, 10);
            if (Read(fetch, id, body, length, encoding) && fetch.GetTaskID().IsEmpty())
                std::abort();
            break;
        }
        case 4: {
            // The array and its inserter are declared before the request, so they are destroyed
            // after it and the inserter's pointer stays good throughout.
            vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> hits;
            vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&hits);
            Object<R::IndexQueryCursorFetchElements2::Request> fetch(connection.Get(), id, 10, &inserter);
            // The result is ignored on purpose of the check below: hits handed over before a read
            // that ends in false must be whole too.
            Read(fetch, id, body, length, encoding);
            CheckWhole(hits);
            break;
        }
        case 5: {
            // Nothing is checked beyond the read itself, which may end in either result or in an
            // error of the family; the same goes for the find, move and other edge status
            // requests.
            Object<R::IndexQueryCursorGetEdgeStatus::Request> edge(connection.Get(), kCursor);
            Read(edge, id, body, length, encoding);
            break;
        }
        case 6: {
            // Unlike the term hit cursor's opening further down, a success here must bring a
            // cursor ID.
            Object<R::IndexSectionCursorOpen::Request> open(index.Get(), KelmarNet::ocmBegin);
            if (Read(open, id, body, length, encoding) && open.GetCursorID().IsEmpty())
                std::abort();
            break;
        }
        case 7: {
            // The ID checked is the one the answer gives the copy, not kCursor, which only names
            // the source.
            Object<R::IndexSectionCursorClone::Request> clone(index.Get(), kCursor);
            if (Read(clone, id, body, length, encoding) && clone.GetCloneCursorID().IsEmpty())
                std::abort();
            break;
        }
        case 8: {
            Object<R::IndexSectionCursorFind::Request> find(index.Get(), kCursor, KelmarIdx::SectionSpec(),
                                                            KelmarNet::cdiForward);
            Read(find, id, body, length, encoding);
            break;
        }
        case 9: {
            vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ISection>> sections;
            vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ISection>> inserter(&sections);
            Object<R::IndexSectionCursorFetchElements::Request> fetch(
                index.Get(), kCursor, &inserter, 10, KelmarNet::cfmGet, KelmarNet::cdiForward);
            Read(fetch, id, body, length, encoding);
            // Rules out null sections first, because the loop below calls methods on each of them.
            CheckWhole(sections);
            // Every section is over the request's index and was named.
            for (int n = 0; n < sections.Count(); ++n)
                if (sections[n]->GetIndex().Get() != static_cast<KelmarIdx::IIndex*>(index.Get()) ||
                    sections[n]->GetID().IsEmpty())
                    std::abort();
            break;
        }
        case 10: {
            Object<R::IndexSectionCursorGetEdgeStatus::Request> edge(connection.Get(), kCursor);
            Read(edge, id, body, length, encoding);
            break;
        }
        case 11: {
            Object<R::IndexSectionCursorMove::Request> move(index.Get(), kCursor, KelmarNet::cmvNext, 3);
            Read(move, id, body, length, encoding);
            break;
        }
        case 12: {
            // The two flags must differ. Opened with an empty ID compares true == true and aborts,
            // and so does not opened with an ID, as false == false; opened with an ID is true ==
            // false and passes.
            Object<R::IndexTermHitCursorOpen::Request> open(index.Get(), KelmarIdx::DescriptorLocation(),
                                                            KelmarIdx::TermUnit(), KelmarNet::ocmBegin);
            // An opened cursor is named; none opened leaves the ID empty.
            if (Read(open, id, body, length, encoding) &&
                open.IsCursorOpened() == open.GetCursorID().IsEmpty())
                std::abort();
            break;
        }
        case 13: {
            Object<R::IndexTermHitCursorClone::Request> clone(index.Get(), kCursor);
            if (Read(clone, id, body, length, encoding) && clone.GetCloneCursorID().IsEmpty())
                std::abort();
            break;
        }
        case 14: {
            Object<R::IndexTermHitCursorMove::Request> move(index.Get(), kCursor, KelmarNet::cmvPrev, 3);
            Read(move, id, body, length, encoding);
            break;
        }
        case 15: {
            vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ITermHit>> hits;
            vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ITermHit>> inserter(&hits);
            Object<R::IndexTermHitCursorFetchElements::Request> fetch(
                index.Get(), kCursor, &inserter, 10, KelmarNet::cfmGet, KelmarNet::cdiForward, false);
            Read(fetch, id, body, length, encoding);
            CheckWhole(hits);
            break;
        }
        // Takes the choice 0 and those from 16 to 31, so no value of the first byte goes without a
        // reader; 0x40, for example, gives 16 and lands here.
        default: {
            Object<R::IndexTermHitCursorGetEdgeStatus::Request> edge(connection.Get(), kCursor);
            Read(edge, id, body, length, encoding);
        }
        }
    } catch (const Faulter::InformativeException&) {
    }
    // Reached after a caught error as well: a refused answer is an ordinary outcome, and 0 leaves
    // the input open to being kept in the corpus.
    return 0;
}
