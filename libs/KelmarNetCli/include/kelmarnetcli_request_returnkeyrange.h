// Key ranges the client will not use, given back to the server's key service.
//
//   request body   <KeyRanges>
//                    <KeyRange Value="<first key>" Value2="<last key>"/>  one a range,
//                    in the order added
//                  </KeyRanges>
//   response       none: the envelope alone tells success
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <kelmardoc_keyrange.h>
#include <kelmarnetcli_clientrequest.h>
#include <vosk_Arrays.h>

namespace KelmarNetCli::Requests::ReturnKeyRange {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    explicit Request(const NetConnection* pConnection);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return false; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // Shares the range with the caller. Asserts "!pRange.IsEmpty() && !pRange->IsEmpty()"
    // and "pRange->IsValidRange()".
    void AddRange(const Holdwell::RefPtr<KelmarDoc::KeyRange>& pRange);
    int GetRangeCount() const { return m_Ranges.Count(); }

private:
    vosk::ArrayT<Holdwell::RefPtr<KelmarDoc::KeyRange>> m_Ranges;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

} // namespace KelmarNetCli::Requests::ReturnKeyRange
