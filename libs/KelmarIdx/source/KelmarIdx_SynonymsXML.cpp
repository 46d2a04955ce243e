// Synonym sets as XML; the format is described in KelmarIdx_SynonymsXML.h.
#include "KelmarIdx_Resources.h"

#include <KelmarIdx_SynonymsXML.h>

#include <KelmarDef_Namespace.h>

#include <Faulter_Errors.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

#include <cstring>

namespace KelmarIdx {

namespace SynonymSetXMLConstants {
// The names exist in narrow and wide form; the reader and writer below use the wide ones. The
// prefix is part of the text and is compared literally with the qualified name, so a document that
// binds another prefix to the same namespace is not recognised.
const Textura::LightStringT<char> XML_ELEM_A_SYNONYM_SET("kx:SynonymSet");
const Textura::LightStringT<char16_t> XML_ELEM_W_SYNONYM_SET(u"kx:SynonymSet");
const Textura::LightStringT<char> XML_ELEM_A_SYNONYM_RINGS("kx:SynonymRings");
const Textura::LightStringT<char16_t> XML_ELEM_W_SYNONYM_RINGS(u"kx:SynonymRings");
const Textura::LightStringT<char> XML_ELEM_A_SYNONYM_RING("kx:SynonymRing");
const Textura::LightStringT<char16_t> XML_ELEM_W_SYNONYM_RING(u"kx:SynonymRing");
const Textura::LightStringT<char> XML_ELEM_A_SYNONYM_WORD("kx:SynonymWord");
const Textura::LightStringT<char16_t> XML_ELEM_W_SYNONYM_WORD(u"kx:SynonymWord");
} // namespace SynonymSetXMLConstants

namespace XMLConstants {
const Textura::LightStringT<char> XML_ELEM_A_ABSTRACT("kx:Abstract");
const Textura::LightStringT<char16_t> XML_ELEM_W_ABSTRACT(u"kx:Abstract");
const Textura::LightStringT<char> XML_ELEM_A_CONTENT_INFO("kx:ContentInfo");
const Textura::LightStringT<char16_t> XML_ELEM_W_CONTENT_INFO(u"kx:ContentInfo");
const Textura::LightStringT<char> XML_ELEM_A_TITLE("kx:Title");
const Textura::LightStringT<char16_t> XML_ELEM_W_TITLE(u"kx:Title");
const Textura::LightStringT<char> XML_ELEM_A_COPY("kx:Copy");
const Textura::LightStringT<char16_t> XML_ELEM_W_COPY(u"kx:Copy");
const Textura::LightStringT<char> XML_ELEM_A_CREATION_DATE("kx:CreationDate");
const Textura::LightStringT<char16_t> XML_ELEM_W_CREATION_DATE(u"kx:CreationDate");
const Textura::LightStringT<char> XML_ELEM_A_FORMAT("kx:Format");
const Textura::LightStringT<char16_t> XML_ELEM_W_FORMAT(u"kx:Format");
const Textura::LightStringT<char> XML_ELEM_A_GENERATOR("kx:Generator");
const Textura::LightStringT<char16_t> XML_ELEM_W_GENERATOR(u"kx:Generator");
const Textura::LightStringT<char> XML_ELEM_A_SOURCE_DOCUMENT("kx:SourceDocument");
const Textura::LightStringT<char16_t> XML_ELEM_W_SOURCE_DOCUMENT(u"kx:SourceDocument");
// The part after the colon has to equal the prefix in the element names, or the written elements
// would carry an undeclared prefix.
const Textura::LightStringT<char> XML_ATTR_A_XMLNS_KX("xmlns:kx");
const Textura::LightStringT<char16_t> XML_ATTR_W_XMLNS_KX(u"xmlns:kx");
const Textura::LightStringT<char> XML_ATTR_A_NAME("Name");
const Textura::LightStringT<char16_t> XML_ATTR_W_NAME(u"Name");
const Textura::LightStringT<char> XML_ATTR_A_CAPTION("Caption");
const Textura::LightStringT<char16_t> XML_ATTR_W_CAPTION(u"Caption");
const Textura::LightStringT<char> XML_ATTR_A_VALUE("Value");
const Textura::LightStringT<char16_t> XML_ATTR_W_VALUE(u"Value");
const Textura::LightStringT<char> XML_ATTR_A_LANGUAGE("Language");
const Textura::LightStringT<char16_t> XML_ATTR_W_LANGUAGE(u"Language");
const Textura::LightStringT<char> XML_ATTR_A_ID("ID");
const Textura::LightStringT<char16_t> XML_ATTR_W_ID(u"ID");
} // namespace XMLConstants

namespace {

using StringW = Textura::StringT<char16_t>;
using Markwell::XMLView;
namespace S = SynonymSetXMLConstants;
namespace X = XMLConstants;

// Exact, case-sensitive comparison of code units. Lengths are compared first, so memcmp stays
// within both texts; for two empty texts it is skipped, as their pointers may be null.
bool Is(const XMLView& a, const Textura::LightStringT<char16_t>& b)
{
    return a.Length() == b.Length() &&
           (a.Length() == 0 || std::memcmp(a.c_str(), b.c_str(), a.Length() * sizeof(char16_t)) == 0);
}

// The one attribute an element allows; others are errors.
XMLView OnlyAttribute(const Markwell::XMLAttributesPtr& attributes, const XMLView& element,
                      const XMLView& allowed)
{
    XMLView found;
    for (int i = 0; attributes && i < attributes->Count(); ++i) {
        XMLView name;
        XMLView value;
        attributes->Get(i, name, value);
        if (!Is(name, allowed))
            Markwell::ErrUnrecognizedAttribute(element, name);
        found = value;
    }
    // An attribute with an empty value counts as missing, so a ring needs a non-empty ID and a
    // word a non-empty value. A null attribute list skips the loop and ends here as well.
    if (found.IsEmpty())
        Markwell::ErrAttributeMissing(element, allowed);
    return found;
}

} // namespace

// ---- reading -----------------------------------------------------------------------------

void XMLSynonymSetReaderImpl::Reset()
{
    XMLTokenReaderImplBase::Reset();
    // A parse that broke off can leave rings on this stack. It has to be cleared along with the
    // tokens of the base class, as the two grow and shrink together.
    m_Rings.clear();
}

// The last token is the innermost open element and thus the parent of the one just starting. With
// no token open, the element would be the root, which gets an error of its own.
void XMLSynonymSetReaderImpl::CheckParent_(const XMLView& element,
                                           const Textura::LightStringT<char16_t>& parent) const
{
    if (m_Tokens.empty())
        Markwell::ErrInvalidRootElement(element);
    if (!(m_Tokens.back() == parent))
        Markwell::ErrParentElementExpected(element, parent);
}

void XMLSynonymSetReaderImpl::ErrRingDuplicateSynonymWord(const StringW& ringID,
                                                          const Textura::LightStringT<char16_t>& value) const
{
    const StringW format = Private::LoadStringW(Private::IDS_ERR_RING_DUPLICATE_SYNONYM_WORD,
                                                "IDS_ERR_RING_DUPLICATE_SYNONYM_WORD");
    Faulter::ThrowException(format.c_str(), StringW(value).SQuote(), ringID.SQuote());
}

void XMLSynonymSetReaderImpl::ErrGlobalDuplicateSynonymWord(
    const StringW& ringID, const StringW& otherID, const Textura::LightStringT<char16_t>& value) const
{
    const StringW format = Private::LoadStringW(Private::IDS_ERR_GLOBAL_DUPLICATE_SYNONYM_WORD,
                                                "IDS_ERR_GLOBAL_DUPLICATE_SYNONYM_WORD");
    // The argument order follows the text in the string table: the word first, then the ring being
    // read, then the ring that already has the word.
    Faulter::ThrowException(format.c_str(), StringW(value).SQuote(), ringID.SQuote(), otherID.SQuote());
}

// Checks the nesting of each known element against the stack of open ones and builds the set as
// tags arrive. Each recognised element pushes one token, which DoEndElement takes off again; a new
// branch has to do the same, or its end tag fails.
void XMLSynonymSetReaderImpl::DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                                             Markwell::XMLAttributesPtr attributes)
{
    if (Is(qName, S::XML_ELEM_W_SYNONYM_SET)) {
        if (!m_Tokens.empty())
            Markwell::ErrMustBeRootElement(qName);
        XMLView name;
        // The name is optional: without the attribute the set gets an empty name, which replaces
        // any earlier one.
        const int index = attributes ? attributes->Find(X::XML_ATTR_W_NAME) : -1;
        if (index >= 0)
            name = attributes->GetValue(index);
        if (!m_pSet.IsNull())
            m_pSet->SetName(name);
        m_Tokens.emplace_back(StringW(S::XML_ELEM_W_SYNONYM_SET));
    } else if (Is(qName, X::XML_ELEM_W_CONTENT_INFO) || Is(qName, S::XML_ELEM_W_SYNONYM_RINGS)) {
        CheckParent_(qName, S::XML_ELEM_W_SYNONYM_SET);
        m_Tokens.emplace_back(StringW(qName));
    } else if (Is(qName, X::XML_ELEM_W_TITLE) || Is(qName, X::XML_ELEM_W_ABSTRACT) ||
               Is(qName, X::XML_ELEM_W_FORMAT) || Is(qName, X::XML_ELEM_W_GENERATOR) ||
               Is(qName, X::XML_ELEM_W_CREATION_DATE) || Is(qName, X::XML_ELEM_W_SOURCE_DOCUMENT)) {
        CheckParent_(qName, X::XML_ELEM_W_CONTENT_INFO);
        // Opening a title or abstract clears the stored text. The other four elements are only
        // checked for their place and change nothing in the set here.
        if (Is(qName, X::XML_ELEM_W_TITLE))
            m_pSet->SetTitle(XMLView());
        else if (Is(qName, X::XML_ELEM_W_ABSTRACT))
            m_pSet->SetAbstract(XMLView());
        m_Tokens.emplace_back(StringW(qName));
    } else if (Is(qName, S::XML_ELEM_W_SYNONYM_RING)) {
        if (m_Tokens.empty())
            Markwell::ErrInvalidRootElement(qName);
        // Rings may stand inside the rings element or directly under the set. The writer below
        // uses the second form, so both have to stay accepted.
        if (!(m_Tokens.back() == S::XML_ELEM_W_SYNONYM_RINGS) &&
            !(m_Tokens.back() == S::XML_ELEM_W_SYNONYM_SET))
            Markwell::ErrParentElementExpected(qName, S::XML_ELEM_W_SYNONYM_RINGS, S::XML_ELEM_W_SYNONYM_SET);
        const XMLView id = OnlyAttribute(attributes, qName, X::XML_ATTR_W_ID);
        // The ring joins the set while still empty. From then on AddSynonym checks its words
        // against the whole set. Listeners are told at this point too, so they see the ring
        // without its words.
        SynonymRingPtr ring(new SynonymRing(StringW(id), nullptr, m_pSet->IsThreadSafe()));
        m_pSet->AddSynonymRing(ring); // a repeated ID is refused, the set untouched
        OnReadSynonymRing(this, ring);
        m_Tokens.emplace_back(StringW(S::XML_ELEM_W_SYNONYM_RING));
        m_Rings.push_back(ring);
    } else if (Is(qName, S::XML_ELEM_W_SYNONYM_WORD)) {
        CheckParent_(qName, S::XML_ELEM_W_SYNONYM_RING);
        if (m_Rings.empty() || m_Rings.back().IsNull())
            Faulter::ThrowAssertException("!pSynonymRing.IsEmpty()", "kelmaridx_xmlsynonymset_readerimpl",
                                          __LINE__);
        // The top of the stack is the ring whose tag is still open, and the word belongs to it.
        const SynonymRingPtr ring = m_Rings.back();
        const XMLView value = OnlyAttribute(attributes, qName, X::XML_ATTR_W_VALUE);
        SynonymRingPtr holder;
        // The lookup folds case, so "AUTO" clashes with "auto". If ring 1 has the word and ring 2
        // is being read, the message names 2, then 1; a repeat within ring 2 names 2 twice. The
        // second test covers a ring whose words are not listed in the set.
        if (m_pSet->FindRingBySynonym(value, holder) || ring->Contains(value))
            ErrGlobalDuplicateSynonymWord(ring->GetID(), holder.IsNull() ? ring->GetID() : holder->GetID(),
                                          value);
        SynonymWordPtr word(new SynonymWord(value, ring.Get(), m_pSet->IsThreadSafe()));
        ring->AddSynonym(word);
        OnReadSynonymWord(this, word);
        m_Tokens.emplace_back(StringW(S::XML_ELEM_W_SYNONYM_WORD));
    }
    // Any other element: no token; its end tag fails below.
}

// End tags must come in reverse order of the start tags. With no element open, the tag itself is
// reported; on a mismatch, the error names the element that is still open.
void XMLSynonymSetReaderImpl::DoEndElement(const XMLView&, const XMLView&, const XMLView& qName)
{
    if (m_Tokens.empty())
        Markwell::ErrElementNotOpen(qName);
    if (!(m_Tokens.back() == qName))
        Markwell::ErrElementNotClosed(m_Tokens.back().GetName());
    // Leaves the ring stack in step with the tokens, so the next word cannot land in a ring that
    // is already closed.
    if (Is(qName, S::XML_ELEM_W_SYNONYM_RING) && !m_Rings.empty())
        m_Rings.pop_back();
    m_Tokens.pop_back();
    // The last token gone means that the root element has been closed.
    if (m_Tokens.empty())
        m_nCompletionStatus = 1;
}

// Connects the events of the implementation to this reader before handing it over to m_pImpl. The
// bindings hold the address of this object, so they are good only for as long as it stays in
// place.
XMLSynonymSetReader::XMLSynonymSetReader(bool)
{
    auto impl = std::make_unique<XMLSynonymSetReaderImpl>(this);
    impl->OnReadSynonymRing.Bind<XMLSynonymSetReader, &XMLSynonymSetReader::ReaderImpl_ReadSynonymRing>(this);
    impl->OnReadSynonymWord.Bind<XMLSynonymSetReader, &XMLSynonymSetReader::ReaderImpl_ReadSynonymWord>(this);
    m_pImpl = std::move(impl);
}

// Runs the given parse with the set in update state. The set is not emptied first: rings are added
// to those present, and an ID already in use is refused. If parsing fails, rings and words read up
// to then remain in the set.
bool XMLSynonymSetReader::Read_(const SynonymSetPtr& set, const std::function<bool()>& parse)
{
    if (set.IsNull())
        Faulter::ThrowAssertException("!pDef.IsEmpty()", "kelmaridx_xmlsynonymset_reader", __LINE__);
    m_pSet = set;
    Impl_()->SetSynonymSet(set);
    set->BeginUpdate();
    bool result;
    try {
        result = parse();
    } catch (...) {
        // Both ways out call EndUpdate once, so an exception from the parser does not leave the
        // update open.
        set->EndUpdate();
        throw;
    }
    set->EndUpdate();
    return result;
}

bool XMLSynonymSetReader::ReadFromURL(const StringW& url, const SynonymSetPtr& set)
{
    // The base class method is named in full, as the plain name would find the overload of this
    // class. Capturing by reference works because Read_ runs the function before it returns.
    return Read_(set, [&] { return XMLReaderBase::ReadFromURL(XMLView(url)); });
}

bool XMLSynonymSetReader::ReadFromString(const StringW& xml, const SynonymSetPtr& set)
{
    return Read_(set, [&] { return XMLReaderBase::ReadFromString(XMLView(xml)); });
}

// Passes the event on with this reader as the sender, so listeners do not deal with the
// implementation object.
void XMLSynonymSetReader::ReaderImpl_ReadSynonymRing(XMLSynonymSetReaderImpl*, SynonymRingPtr ring)
{
    OnReadSynonymRing(this, ring);
}

void XMLSynonymSetReader::ReaderImpl_ReadSynonymWord(XMLSynonymSetReaderImpl*, SynonymWordPtr word)
{
    OnReadSynonymWord(this, word);
}

// ---- writing -----------------------------------------------------------------------------

XMLSynonymSetWriter::XMLSynonymSetWriter(bool threadSafe) : MTRefObject(threadSafe) {}

void XMLSynonymSetWriter::WriteFile(const Textura::LightStringT<char16_t>& fileName,
                                    const SynonymSetPtrC& set, Markwell::XMLEncoding encoding)
{
    // Tested before the file is opened, so a null set does not create or overwrite a file.
    if (set.IsNull())
        return;
    BeginWriteFile(fileName, encoding);
    _Write(set);
}

void XMLSynonymSetWriter::WriteStream(Markwell::XMLWriteStream& stream, const SynonymSetPtrC& set)
{
    if (set.IsNull())
        return;
    m_pXMLWriteStream = Holdwell::RefPtr<Markwell::XMLWriteStream>(&stream, true);
    _Write(set);
}

// Wraps the text stream in an XML stream of its own. A null set is not skipped here but raises the
// assertion in _Write.
void XMLSynonymSetWriter::WriteStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
                                      const SynonymSetPtrC& set)
{
    m_pXMLWriteStream =
        Holdwell::RefPtr<Markwell::XMLWriteStream>(new Markwell::XMLWriteStream(stream, true));
    _Write(set);
}

void XMLSynonymSetWriter::WriteStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                                      const SynonymSetPtrC& set)
{
    m_pXMLWriteStream =
        Holdwell::RefPtr<Markwell::XMLWriteStream>(new Markwell::XMLWriteStream(stream, true));
    _Write(set);
}

// Needs m_pXMLWriteStream to be set by one of the public methods first. Elements are written
// nested: the set with its name, in it each ring with its ID, in that each word with its value.
// The reader accepts this layout.
void XMLSynonymSetWriter::_Write(const SynonymSetPtrC& set)
{
    if (set.IsNull())
        Faulter::ThrowAssertException("!pSynonymSet.IsEmpty()", "kelmaridx_xmlsynonymset_writer", __LINE__);
    Markwell::XMLWriteStream& out = *m_pXMLWriteStream;
    out.BeginWriteElement(S::XML_ELEM_W_SYNONYM_SET);
    // The namespace declaration must come right after the element is begun, while attributes can
    // still be added. It can be left out, for instance when an enclosing element already declares
    // the prefix.
    if (m_bWriteNamespace)
        out.WriteAttribute(X::XML_ATTR_W_XMLNS_KX, KelmarDef::g_KelmarDefinitionNameSpace);
    out.WriteAttribute(X::XML_ATTR_W_NAME, set->GetName());
    vosk::ArrayT<SynonymRingPtr> rings;
    set->GetRings(rings);
    for (int i = 0; i < rings.Count(); ++i) {
        out.BeginWriteElement(S::XML_ELEM_W_SYNONYM_RING);
        out.WriteAttribute(X::XML_ATTR_W_ID, rings[i]->GetID());
        vosk::ArrayT<StringW> values;
        // These are the values as entered, so the spelling survives writing and reading, although
        // lookups ignore case.
        rings[i]->GetSynonyms(values);
        for (int j = 0; j < values.Count(); ++j) {
            out.BeginWriteElement(S::XML_ELEM_W_SYNONYM_WORD);
            out.WriteAttribute(X::XML_ATTR_W_VALUE, values[j]);
            out.EndWriteElement(S::XML_ELEM_W_SYNONYM_WORD);
        }
        out.EndWriteElement(S::XML_ELEM_W_SYNONYM_RING);
    }
    out.EndWriteElement(S::XML_ELEM_W_SYNONYM_SET);
}

} // namespace KelmarIdx
