// "MergeUserKeyRanges": the client reports the current keys of the key ranges it
// holds for its user; the server takes them over into the user's stored ranges,
// writes the ranges back and answers with all of them.
//
//   request body   <MergeUserKeyRanges>
//                    <Range MinKey="DOC     00000001" MaxKey="DOC     00000100"
//                           CurrentKey="DOC     00000060" Active="true"/>...
//                  </MergeUserKeyRanges>
//   answer         <MergeUserKeyRanges Result="true"><Range .../>...</MergeUserKeyRanges>
//
// A range is the same range when user, minimum and maximum key agree. A client's
// current key replaces the stored one only when it is greater and inside the range's
// bounds: a client that reports an older key (another session of the user, a copy
// restored from a backup) must not make the key service hand out keys that documents
// already carry. The read and the write-back run under the user's key-range lock of
// the server, so a range handed out in between is not overwritten.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <kelmardoc_keyrange.h>
#include <kelmardoc_keyservice.h>

#include <Holdwell_RefPtr.h>
#include <vosk_HashTables.h>

namespace KelmarNetSrv {
namespace Responses {
namespace MergeUserKeyRanges {

// Ranges are identified by user, minimum and maximum key.
struct UserKeyRangeInfoTraits
{
    static int HashValue(const KelmarDoc::UserKeyRangePtr& range) { return range->GetKeyInfoHashValue(); }
    static bool Equal(const KelmarDoc::UserKeyRangePtr& a, const KelmarDoc::UserKeyRangePtr& b)
    {
        return a->CompareKeyInfo(*b) == 0;
    }
};

class Response : public AuthenticResponse
{
public:
    using ClientRanges = vosk::HashTableT<KelmarDoc::UserKeyRangePtr, UserKeyRangeInfoTraits>;

    Response(Server* server, NetClientTokenPtr token);
    ~Response() override;

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    // False, and nothing inserted, when a range of the same user and bounds is there.
    bool AddClientRange(const KelmarDoc::UserKeyRangePtr& range);
    const ClientRanges& GetClientRanges() const { return m_ClientRanges; }
    const KelmarDoc::UserKeyRangePtrArray& GetStoredRanges() const { return m_StoredRanges; }

private:
    ClientRanges m_ClientRanges;
    KelmarDoc::UserKeyRangePtrArray m_StoredRanges;
};

// "MergeUserKeyRanges" only as the root, without attributes; "Range" with "MinKey",
// "MaxKey", "Active" (required) and "CurrentKey" below it, at any depth.
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    RequestReaderImpl(XMLRequestReader* reader, Holdwell::AutoPtr<KelmarNetSrv::Response> response);
    ~RequestReaderImpl() override;

    Holdwell::AutoPtr<Response> GetResponse();

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace MergeUserKeyRanges
} // namespace Responses
} // namespace KelmarNetSrv
