// The user key ranges the client holds, reconciled with those the server stores for
// the session's user; the server answers with the user's ranges as it now stores
// them. The names of this kind are its own, not the shared vocabulary's.
//
//   request body   <MergeUserKeyRanges>
//                    <Range MinKey="<key>" MaxKey="<key>" CurrentKey="<key, may be empty>"
//                     Active="<true|false>"/>  one a range; the user id is not sent
//                  </MergeUserKeyRanges>
//   response       <MergeUserKeyRanges Result="<boolean>">   the outermost element only
//                    <Range MinKey=".." MaxKey=".." [CurrentKey=".."] Active="<boolean>"/>
//                  </MergeUserKeyRanges>
//                  "Range" at any depth inside it; other attributes ignored; each
//                  range read carries the request's user id; success once the
//                  outermost element closes
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarUser_IDs.h>
#include <kelmardoc_keyrange.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>
#include <vosk_Arrays.h>

namespace KelmarNetCli::Requests::MergeUserKeyRanges {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    using RangeArray = vosk::ArrayT<Holdwell::RefPtr<KelmarDoc::UserKeyRange>>;

    // Shares the caller's range objects.
    Request(const NetConnection* pConnection, const KelmarUser::UserID& userID, const RangeArray& ranges);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // False until an answer was read.
    bool GetResult() const { return m_bResult; }
    // The ranges the server answered with, sharing their objects.
    RangeArray GetUserKeyRanges() const { return m_ReturnedRanges; }

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    KelmarUser::UserID m_UserID;
    RangeArray m_Ranges;
    bool m_bResult = false;
    RangeArray m_ReturnedRanges;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

// Made as Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>.
class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    ResponseReaderImpl() = default;
    explicit ResponseReaderImpl(XMLResponseReader* reader) : XMLResponseReaderImplBase(reader) {}

    RequestPtr GetRequest();
    RequestPtrC GetRequest() const;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::MergeUserKeyRanges
