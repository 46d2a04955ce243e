#include "kelmarnetcli_request_mergeuserkeyranges.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::MergeUserKeyRanges {
namespace {

// The kind's own names.
constexpr char16_t kMergeUserKeyRanges[] = u"MergeUserKeyRanges";
constexpr char16_t kResult[] = u"Result";
constexpr char16_t kRange[] = u"Range";
constexpr char16_t kMinKey[] = u"MinKey";
constexpr char16_t kMaxKey[] = u"MaxKey";
constexpr char16_t kCurrentKey[] = u"CurrentKey";
constexpr char16_t kActive[] = u"Active";

constexpr const char* kSource = "source\\kelmarnetcli_request_mergeuserkeyranges";

using Text = Markwell::XMLView;
using BlockKey = KelmarDef::KeyT<KelmarDef::BlockKeyTraits>;

// The texts of the named attributes, others ignored; a later value of a name wins.
template <int N>
void Collect(const Markwell::XMLElementAttributes& attributes, const char16_t* const (&names)[N],
             Text (&values)[N])
{
    for (int i = 0; i < attributes.Count(); ++i) {
        Text name;
        Text value;
        attributes.Get(i, name, value);
        for (int n = 0; n < N; ++n)
            if (SameName(name, names[n]))
                values[n] = value;
    }
}

bool Boolean(const Text& element, const char16_t* attribute, const Text& text)
{
    bool value = false;
    if (!ResponseAttributeReader::ToBool(text, value))
        Markwell::ErrInvalidAttributeValue(element, attribute, text);
    return value;
}

} // namespace

Request::Request(const NetConnection* pConnection, const KelmarUser::UserID& userID, const RangeArray& ranges)
    : ClientRequest(pConnection), m_UserID(userID), m_Ranges(ranges)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    static const Textura::StringT<char> type("MergeUserKeyRanges");
    return type;
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject> reader;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> readerPtr;
    readerPtr.Attach(&reader, true);
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(readerPtr, data, length, encoding);
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    // The server merges for the user of the client's session: no user id here.
    stream.BeginWriteElement(kMergeUserKeyRanges, false);
    for (int i = 0; i < m_Ranges.Count(); ++i) {
        const KelmarDoc::UserKeyRange& range = *m_Ranges[i];
        stream.BeginWriteElement(kRange, false);
        stream.WriteAttribute(kMinKey, range.GetMinKey().GetText());
        stream.WriteAttribute(kMaxKey, range.GetMaxKey().GetText());
        stream.WriteAttribute(kCurrentKey, range.GetCurrentKey().GetText());
        stream.WriteAttribute(kActive, range.IsActive());
        stream.EndWriteElement();
    }
    stream.EndWriteElement();
}

Holdwell::AutoPtr<Request> Request::Self()
{
    Holdwell::AutoPtr<Request> self;
    self.Attach(this, true);
    return self;
}

RequestPtr ResponseReaderImpl::GetRequest()
{
    return HeldRequest<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

RequestPtrC ResponseReaderImpl::GetRequest() const
{
    return HeldRequestC<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (SameName(qName, kMergeUserKeyRanges)) {
        if (m_ElementStack.Count() > 0)
            Markwell::ErrMustBeRootElement(qName);
        const char16_t* const names[] = {kResult};
        Text values[1];
        Collect(*attributes, names, values);
        if (values[0].IsEmpty())
            Markwell::ErrAttributeMissing(qName, kResult);
        GetRequest()->m_bResult = Boolean(qName, kResult, values[0]);
    } else if (SameName(qName, kRange)) {
        if (m_ElementStack.Count() == 0)
            Markwell::ErrInvalidRootElement(qName);
        const char16_t* const names[] = {kMinKey, kMaxKey, kCurrentKey, kActive};
        Text values[4];
        Collect(*attributes, names, values);
        for (const int required : {0, 1, 3})
            if (values[required].IsEmpty())
                Markwell::ErrAttributeMissing(qName, names[required]);
        const bool active = Boolean(qName, kActive, values[3]);
        const RequestPtr request = GetRequest();
        request->m_ReturnedRanges.Add(Holdwell::RefPtr<KelmarDoc::UserKeyRange>(new KelmarDoc::UserKeyRange(
            request->m_UserID, BlockKey(values[0]), BlockKey(values[1]), BlockKey(values[2]), active)));
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

void ResponseReaderImpl::DoEndElement(const Markwell::XMLView& namespaceURI,
                                      const Markwell::XMLView& localName, const Markwell::XMLView& qName)
{
    // Success once the outermost element closes, not when it opens.
    if (m_ElementStack.Count() > 0 && m_ElementStack[m_ElementStack.Count() - 1] == Text(kMergeUserKeyRanges))
        SetSuccessStatus(true);
    XMLResponseReaderImplBase::DoEndElement(namespaceURI, localName, qName);
}

} // namespace KelmarNetCli::Requests::MergeUserKeyRanges
