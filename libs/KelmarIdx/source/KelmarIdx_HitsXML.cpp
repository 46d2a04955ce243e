// Hit lists as XML; the format is described in KelmarIdx_HitsXML.h.
#include <KelmarIdx_HitsXML.h>

#include <Faulter_Errors.h>
#include <Textura_NumberText.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

#include <cstring>

namespace KelmarIdx {

namespace XMLConstants {
namespace TermHit {
const char XML_ELEM_A_TERM_HITS[] = "TermHits";
const char16_t XML_ELEM_W_TERM_HITS[] = u"TermHits";
const char XML_ELEM_A_TERM_HIT[] = "TermHit";
const char16_t XML_ELEM_W_TERM_HIT[] = u"TermHit";
const char XML_ATTR_A_DOC_INFO_ID[] = "DocInfoID";
const char16_t XML_ATTR_W_DOC_INFO_ID[] = u"DocInfoID";
const char XML_ATTR_A_BLOCK_INFO_ID[] = "BlockInfoID";
const char16_t XML_ATTR_W_BLOCK_INFO_ID[] = u"BlockInfoID";
const char XML_ATTR_A_ZONE_ID[] = "ZoneID";
const char16_t XML_ATTR_W_ZONE_ID[] = u"ZoneID";
const char XML_ATTR_A_TERM_ADJACENCY[] = "TermAdjacency";
const char16_t XML_ATTR_W_TERM_ADJACENCY[] = u"TermAdjacency";
const char XML_ATTR_A_DOCKEY[] = "DocKey";
const char16_t XML_ATTR_W_DOCKEY[] = u"DocKey";
const char XML_ATTR_A_BLOCKKEY[] = "BlockKey";
const char16_t XML_ATTR_W_BLOCKKEY[] = u"BlockKey";
const char XML_ATTR_A_DOCTYPE_DESCR[] = "DocTypeDescr";
const char16_t XML_ATTR_W_DOCTYPE_DESCR[] = u"DocTypeDescr";
const char XML_ATTR_A_DISPLAY_LABEL[] = "DisplayLabel";
const char16_t XML_ATTR_W_DISPLAY_LABEL[] = u"DisplayLabel";
const char XML_ATTR_A_TERM_PATH[] = "TermPath";
const char16_t XML_ATTR_W_TERM_PATH[] = u"TermPath";
const char XML_ATTR_A_RELIABLE[] = "Reliable";
const char16_t XML_ATTR_W_RELIABLE[] = u"Reliable";
const char XML_ATTR_A_QUERY[] = "Query";
const char16_t XML_ATTR_W_QUERY[] = u"Query";
} // namespace TermHit
namespace DocumentHit {
const char XML_ELEM_A_DOCUMENT_HITS[] = "DocumentHits";
const char16_t XML_ELEM_W_DOCUMENT_HITS[] = u"DocumentHits";
const char XML_ELEM_A_DOCUMENT_HIT[] = "DocumentHit";
const char16_t XML_ELEM_W_DOCUMENT_HIT[] = u"DocumentHit";
} // namespace DocumentHit
} // namespace XMLConstants

namespace {

using StringW = Textura::StringT<char16_t>;
using Markwell::XMLView;
namespace N = XMLConstants::TermHit;

constexpr const char* kModule = "kelmaridx_termhits";

bool Is(const XMLView& name, const char16_t* expected)
{
    const int n = Textura::StrLen(expected);
    return name.Length() == n && (n == 0 || std::memcmp(name.c_str(), expected, n * sizeof(char16_t)) == 0);
}

// The attributes of a hit element, each checked against the names allowed.
struct AttributeValues
{
    static constexpr int kMax = 10;
    const char16_t* const* names;
    int count;
    XMLView values[kMax];
    bool present[kMax] = {};

    AttributeValues(const Markwell::XMLAttributesPtr& attributes, const char16_t* element,
                    const char16_t* const* allowed, int allowedCount)
        : names(allowed), count(allowedCount)
    {
        for (int i = 0; attributes && i < attributes->Count(); ++i) {
            XMLView name;
            XMLView value;
            attributes->Get(i, name, value);
            int slot = 0;
            while (slot < count && !Is(name, names[slot]))
                ++slot;
            if (slot == count)
                Markwell::ErrUnrecognizedAttribute(element, name);
            values[slot] = value;
            present[slot] = true;
        }
    }

    // The number the value begins with; a required attribute must be there.
    int Number(int slot, const char16_t* element, bool required) const
    {
        if (!present[slot]) {
            if (required)
                Markwell::ErrAttributeMissing(element, names[slot]);
            return 0;
        }
        Textura::StringIteratorW it(values[slot].c_str(), values[slot].Length());
        int value = 0;
        if (!it._GetInt(value, 0))
            Markwell::ErrInvalidAttributeValue(element, names[slot], values[slot]);
        return value;
    }
    StringW Text(int slot) const { return present[slot] ? StringW(values[slot]) : StringW(); }
};

// Ends an element on a token stack; true when the stack became empty.
bool EndOnStack(std::vector<Markwell::XMLToken>& tokens, const XMLView& qName)
{
    if (tokens.empty())
        Markwell::ErrElementNotOpen(qName);
    const StringW top = tokens.back().GetName();
    if (!(tokens.back() == qName))
        Markwell::ErrElementNotClosed(top);
    tokens.pop_back();
    return tokens.empty();
}

} // namespace

// ---- traits --------------------------------------------------------------------------

const char16_t* TermHitXMLTraits::ListName()
{
    return N::XML_ELEM_W_TERM_HITS;
}
const char16_t* TermHitXMLTraits::HitName()
{
    return N::XML_ELEM_W_TERM_HIT;
}
const char* TermHitXMLTraits::HitAssertion()
{
    return "!pTermHit.IsEmpty()";
}
Holdwell::CoPtr<ITermHit> TermHitXMLTraits::Create()
{
    return CreateTermHit();
}

void TermHitXMLTraits::Read(const Markwell::XMLAttributesPtr& attributes, ITermHit& hit)
{
    static const char16_t* const kNames[] = {N::XML_ATTR_W_DOC_INFO_ID,   N::XML_ATTR_W_BLOCK_INFO_ID,
                                             N::XML_ATTR_W_ZONE_ID,       N::XML_ATTR_W_TERM_ADJACENCY,
                                             N::XML_ATTR_W_DOCKEY,        N::XML_ATTR_W_BLOCKKEY,
                                             N::XML_ATTR_W_DOCTYPE_DESCR, N::XML_ATTR_W_DISPLAY_LABEL,
                                             N::XML_ATTR_W_TERM_PATH,     N::XML_ATTR_W_RELIABLE};
    const AttributeValues a(attributes, HitName(), kNames, 10);
    const int docInfoID = a.Number(0, HitName(), true);
    const int blockInfoID = a.Number(1, HitName(), true);
    const int zoneID = a.Number(2, HitName(), true);
    const int adjacency = a.Number(3, HitName(), false);
    if (a.present[9]) {
        Textura::StringIteratorW it(a.values[9].c_str(), a.values[9].Length());
        bool reliable = true;
        if (!it.GetBool(reliable))
            Markwell::ErrInvalidAttributeValue(HitName(), kNames[9], a.values[9]);
        hit.SetReliable(reliable);
    }
    hit.SetDocInfoID(docInfoID);
    hit.SetBlockInfoID(blockInfoID);
    hit.SetZoneID(zoneID);
    hit.SetTermAdjacency(adjacency);
    hit.SetDocKey(a.Text(4));
    hit.SetBlockKey(a.Text(5));
    hit.SetDocTypeDescr(a.Text(6));
    hit.SetDisplayLabel(a.Text(7));
    hit.SetTermPath(a.Text(8));
}

const char16_t* DocumentHitXMLTraits::ListName()
{
    return XMLConstants::DocumentHit::XML_ELEM_W_DOCUMENT_HITS;
}
const char16_t* DocumentHitXMLTraits::HitName()
{
    return XMLConstants::DocumentHit::XML_ELEM_W_DOCUMENT_HIT;
}
const char* DocumentHitXMLTraits::HitAssertion()
{
    return "!pDocumentHit.IsEmpty()";
}
Holdwell::CoPtr<IDocumentHit> DocumentHitXMLTraits::Create()
{
    return CreateDocumentHit();
}

void DocumentHitXMLTraits::Read(const Markwell::XMLAttributesPtr& attributes, IDocumentHit& hit)
{
    static const char16_t* const kNames[] = {N::XML_ATTR_W_DOC_INFO_ID,   N::XML_ATTR_W_DOCKEY,
                                             N::XML_ATTR_W_BLOCKKEY,      N::XML_ATTR_W_DOCTYPE_DESCR,
                                             N::XML_ATTR_W_DISPLAY_LABEL, N::XML_ATTR_W_TERM_PATH};
    const AttributeValues a(attributes, HitName(), kNames, 6);
    hit.SetDocInfoID(a.Number(0, HitName(), true));
    hit.SetDocKey(a.Text(1));
    hit.SetBlockKey(a.Text(2));
    hit.SetDocTypeDescr(a.Text(3));
    hit.SetDisplayLabel(a.Text(4));
    hit.SetTermPath(a.Text(5));
}

// ---- writer ------------------------------------------------------------------------------

template <class Traits>
void HitsXMLWriterT<Traits>::WriteFile(const Textura::LightStringT<char16_t>& path,
                                       vosk::IteratorT_<Holdwell::CoPtr<IUnknown>> hits,
                                       Markwell::XMLEncoding encoding)
{
    BeginWriteFile(path, encoding);
    _Write(hits);
}

template <class Traits>
void HitsXMLWriterT<Traits>::WriteFile(const Textura::LightStringT<char16_t>& path,
                                       vosk::IteratorT<HitPtr>& hits, Markwell::XMLEncoding encoding)
{
    BeginWriteFile(path, encoding);
    _Write(hits);
}

template <class Traits>
void HitsXMLWriterT<Traits>::WriteStream(Markwell::XMLWriteStream& stream, vosk::IteratorT<HitPtr>& hits)
{
    m_pXMLWriteStream = Holdwell::RefPtr<Markwell::XMLWriteStream>(&stream, true);
    _Write(hits);
}

template <class Traits>
void HitsXMLWriterT<Traits>::BeginList_()
{
    if (m_pXMLWriteStream.IsNull())
        Faulter::ThrowAssertException("!m_pXMLStream.IsEmpty()", kModule, __LINE__);
    m_pXMLWriteStream->BeginWriteElement(Traits::ListName());
    if (!m_Query.IsEmpty())
        m_pXMLWriteStream->WriteAttribute(N::XML_ATTR_W_QUERY, m_Query);
}

template <class Traits>
void HitsXMLWriterT<Traits>::WriteHit_(const Holdwell::CoPtrC<typename Traits::Hit>& hit)
{
    if (!hit)
        Faulter::ThrowAssertException(Traits::HitAssertion(), kModule, __LINE__);
    hit->WriteToXML(*m_pXMLWriteStream);
}

template <class Traits>
void HitsXMLWriterT<Traits>::_Write(vosk::IteratorT_<Holdwell::CoPtr<IUnknown>> hits)
{
    BeginList_();
    for (; !hits.AtEnd(); hits.Next())
        WriteHit_(Holdwell::CoPtrC<typename Traits::Hit>(hits.c_At()));
    m_pXMLWriteStream->EndWriteElement(Traits::ListName());
}

template <class Traits>
void HitsXMLWriterT<Traits>::_Write(vosk::IteratorT<HitPtr>& hits)
{
    BeginList_();
    for (; !hits.AtEnd(); hits.Next())
        WriteHit_(Holdwell::CoPtrC<typename Traits::Hit>(hits.c_At()));
    m_pXMLWriteStream->EndWriteElement(Traits::ListName());
}

// ---- one hit -----------------------------------------------------------------------------

template <class Traits>
HitXMLReaderImplT<Traits>::HitXMLReaderImplT(Markwell::XMLReaderWrapper* reader)
    : XMLReaderImplBase(reader), m_RootName(Traits::HitName())
{}

template <class Traits>
void HitXMLReaderImplT<Traits>::Reset()
{
    XMLReaderImplBase::Reset();
    m_Tokens.clear();
}

template <class Traits>
void HitXMLReaderImplT<Traits>::AttachToHit(HitPtr hit)
{
    if (!hit)
        Faulter::ThrowAssertException(Traits::HitAssertion(), kModule, __LINE__);
    m_pHit = hit;
}

template <class Traits>
void HitXMLReaderImplT<Traits>::DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                                               Markwell::XMLAttributesPtr attributes)
{
    if (!Is(qName, m_RootName.c_str()))
        return; // other elements are ignored here and fail at their end
    if (!m_Tokens.empty())
        Markwell::ErrInvalidRootElement(m_RootName);
    if (!m_pHit)
        Faulter::ThrowAssertException(Traits::HitAssertion(), kModule, __LINE__);
    Traits::Read(attributes, *m_pHit);
    m_Tokens.push_back(Markwell::XMLToken(m_RootName));
}

template <class Traits>
void HitXMLReaderImplT<Traits>::DoEndElement(const XMLView&, const XMLView&, const XMLView& qName)
{
    EndOnStack(m_Tokens, qName);
    if (Is(qName, m_RootName.c_str())) {
        if (!m_pHit)
            Faulter::ThrowAssertException(Traits::HitAssertion(), kModule, __LINE__);
        m_nCompletionStatus = 1;
    }
}

template <class Traits>
HitXMLReaderT<Traits>::HitXMLReaderT()
{
    m_pImpl = std::make_unique<HitXMLReaderImplT<Traits>>(this);
}

template <class Traits>
bool HitXMLReaderT<Traits>::ReadFromString(const StringW& xml, HitPtr hit)
{
    if (!hit)
        Faulter::ThrowAssertException(Traits::HitAssertion(), kModule, __LINE__);
    m_pHit = hit;
    Impl_()->AttachToHit(hit);
    return XMLReaderBase::ReadFromString(XMLView(xml));
}

// ---- lists -------------------------------------------------------------------------------

template <class Traits>
HitsXMLReaderImplT<Traits>::HitsXMLReaderImplT(Markwell::XMLReaderWrapper* reader)
    : XMLReaderImplBase(reader), m_RootName(Traits::ListName())
{}

template <class Traits>
void HitsXMLReaderImplT<Traits>::Reset()
{
    XMLReaderImplBase::Reset();
    m_Tokens.clear();
}

template <class Traits>
void HitsXMLReaderImplT<Traits>::DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                                                Markwell::XMLAttributesPtr attributes)
{
    if (!Is(qName, m_RootName.c_str()))
        return;
    if (!m_Tokens.empty())
        Markwell::ErrInvalidRootElement(m_RootName);
    XMLView query;
    for (int i = 0; attributes && i < attributes->Count(); ++i) {
        XMLView name;
        XMLView value;
        attributes->Get(i, name, value);
        if (!Is(name, N::XML_ATTR_W_QUERY))
            Markwell::ErrUnrecognizedAttribute(m_RootName, name);
        query = value;
    }
    OnReadQuery(this, query);
    m_Tokens.push_back(Markwell::XMLToken(m_RootName));
}

template <class Traits>
void HitsXMLReaderImplT<Traits>::DoEndElement(const XMLView&, const XMLView&, const XMLView& qName)
{
    if (EndOnStack(m_Tokens, qName))
        m_nCompletionStatus = 1;
}

template <class Traits>
HitsXMLReaderT<Traits>::HitsXMLReaderT()
{
    auto list = std::make_unique<HitsXMLReaderImplT<Traits>>(this);
    list->OnReadQuery.template Bind<HitsXMLReaderT, &HitsXMLReaderT::ReaderImpl_OnReadQuery>(this);
    m_pCurrent = list.get();
    m_pImpl = std::move(list);
}

template <class Traits>
void HitsXMLReaderT<Traits>::ReaderImpl_OnReadQuery(HitsXMLReaderImplT<Traits>*,
                                                    const Textura::LightStringT<char16_t>& query)
{
    OnReadQuery(this, query);
}

template <class Traits>
void HitsXMLReaderT<Traits>::DoStartElement(const XMLView& uri, const XMLView& localName,
                                            const XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (Is(qName, Traits::HitName())) {
        const std::vector<Markwell::XMLToken>& tokens = List_()->GetTokenStack();
        if (tokens.empty())
            Markwell::ErrInvalidRootElement(Traits::HitName());
        if (!(tokens.back() == XMLView(Traits::ListName())))
            Markwell::ErrParentElementExpected(Traits::HitName(), Traits::ListName());
        if (!m_pHitImpl)
            m_pHitImpl = std::make_unique<HitXMLReaderImplT<Traits>>(this);
        m_pHitImpl->AttachToHit(Traits::Create());
        m_pHitImpl->SetRootElementName(Traits::HitName());
        m_pCurrent = m_pHitImpl.get();
    }
    m_pCurrent->StartElement(uri, localName, qName, attributes);
}

template <class Traits>
void HitsXMLReaderT<Traits>::DoEndElement(const XMLView& uri, const XMLView& localName, const XMLView& qName)
{
    m_pCurrent->EndElement(uri, localName, qName);
    if (m_pCurrent->GetCompletionStatus() == 2)
        HandleAbort();
    if (IsAborted() || m_pCurrent != m_pHitImpl.get() || m_pHitImpl->GetCompletionStatus() != 1)
        return;
    m_pHitImpl->Reset();
    const std::vector<Markwell::XMLToken>& tokens = List_()->GetTokenStack();
    if (tokens.empty() || !(tokens.back() == XMLView(Traits::ListName())))
        Markwell::ErrParentElementExpected(Traits::HitName(), Traits::ListName());
    const HitPtr hit = m_pHitImpl->GetHit();
    if (!hit)
        Faulter::ThrowAssertException(Traits::HitAssertion(), kModule, __LINE__);
    m_pCurrent = m_pImpl.get();
    OnReadHit(this, hit);
}

template <class Traits>
void HitsXMLReaderT<Traits>::DoEnd()
{
    if (m_pHitImpl)
        m_pHitImpl->Reset();
    m_pCurrent = m_pImpl.get();
    XMLReaderWrapper::DoEnd();
}

template class HitsXMLWriterT<TermHitXMLTraits>;
template class HitXMLReaderImplT<TermHitXMLTraits>;
template class HitXMLReaderT<TermHitXMLTraits>;
template class HitsXMLReaderImplT<TermHitXMLTraits>;
template class HitsXMLReaderT<TermHitXMLTraits>;
template class HitsXMLWriterT<DocumentHitXMLTraits>;
template class HitXMLReaderImplT<DocumentHitXMLTraits>;
template class HitXMLReaderT<DocumentHitXMLTraits>;
template class HitsXMLReaderImplT<DocumentHitXMLTraits>;
template class HitsXMLReaderT<DocumentHitXMLTraits>;

} // namespace KelmarIdx
