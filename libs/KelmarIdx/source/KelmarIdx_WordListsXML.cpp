// Stop-word and positive-word lists as XML; the format is described in
// KelmarIdx_WordListsXML.h.
#include "KelmarIdx_Resources.h"

#include <KelmarIdx_SynonymsXML.h>
#include <KelmarIdx_WordListsXML.h>

#include <KelmarDef_Namespace.h>

#include <Faulter_Errors.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

#include <cstring>

namespace KelmarIdx {

namespace StopWordsXMLConstants {
// Each name exists as char and char16_t text, and the reader and writer below take the wide ones
// through the traits. The kx: prefix is part of the text, so it is compared and written literally.
const Textura::LightStringT<char> XML_ELEM_A_STOPWORD_SET("kx:StopWordSet");
const Textura::LightStringT<char16_t> XML_ELEM_W_STOPWORD_SET(u"kx:StopWordSet");
const Textura::LightStringT<char> XML_ELEM_A_STOPWORDS("kx:StopWords");
const Textura::LightStringT<char16_t> XML_ELEM_W_STOPWORDS(u"kx:StopWords");
const Textura::LightStringT<char> XML_ELEM_A_STOPWORD("kx:StopWord");
const Textura::LightStringT<char16_t> XML_ELEM_W_STOPWORD(u"kx:StopWord");
} // namespace StopWordsXMLConstants

namespace PositiveWordsXMLConstants {
const Textura::LightStringT<char> XML_ELEM_A_POSITIVEWORD_SET("kx:PositiveWordSet");
const Textura::LightStringT<char16_t> XML_ELEM_W_POSITIVEWORD_SET(u"kx:PositiveWordSet");
const Textura::LightStringT<char> XML_ELEM_A_POSITIVEWORDS("kx:PositiveWords");
const Textura::LightStringT<char16_t> XML_ELEM_W_POSITIVEWORDS(u"kx:PositiveWords");
const Textura::LightStringT<char> XML_ELEM_A_POSITIVEWORD("kx:PositiveWord");
const Textura::LightStringT<char16_t> XML_ELEM_W_POSITIVEWORD(u"kx:PositiveWord");
} // namespace PositiveWordsXMLConstants

// The traits decide which element names the shared reader and writer templates use. The reference
// is to a namespace-scope constant, not to a temporary, so callers may hold on to it.
const Textura::LightStringT<char16_t>& StopWordsTraits::SetName()
{
    return StopWordsXMLConstants::XML_ELEM_W_STOPWORD_SET;
}
const Textura::LightStringT<char16_t>& StopWordsTraits::ListName()
{
    return StopWordsXMLConstants::XML_ELEM_W_STOPWORDS;
}
const Textura::LightStringT<char16_t>& StopWordsTraits::WordName()
{
    return StopWordsXMLConstants::XML_ELEM_W_STOPWORD;
}
const Textura::LightStringT<char16_t>& PositiveWordsTraits::SetName()
{
    return PositiveWordsXMLConstants::XML_ELEM_W_POSITIVEWORD_SET;
}
const Textura::LightStringT<char16_t>& PositiveWordsTraits::ListName()
{
    return PositiveWordsXMLConstants::XML_ELEM_W_POSITIVEWORDS;
}
const Textura::LightStringT<char16_t>& PositiveWordsTraits::WordName()
{
    return PositiveWordsXMLConstants::XML_ELEM_W_POSITIVEWORD;
}

namespace {

using StringW = Textura::StringT<char16_t>;
using Markwell::XMLView;
namespace X = XMLConstants;

// Compares exactly, case included. Lengths are checked first, so memcmp stays within both texts,
// and two empty texts match without their pointers being used. Length() counts characters, hence
// the factor sizeof(char16_t).
bool Is(const XMLView& a, const Textura::LightStringT<char16_t>& b)
{
    return a.Length() == b.Length() &&
           (a.Length() == 0 || std::memcmp(a.c_str(), b.c_str(), a.Length() * sizeof(char16_t)) == 0);
}

// These elements are accepted only directly inside the content info element. DoStartElement checks
// their place and pushes them, but looks at none of their attributes.
bool IsHeaderEntry(const XMLView& name)
{
    return Is(name, X::XML_ELEM_W_TITLE) || Is(name, X::XML_ELEM_W_ABSTRACT) ||
           Is(name, X::XML_ELEM_W_FORMAT) || Is(name, X::XML_ELEM_W_GENERATOR) ||
           Is(name, X::XML_ELEM_W_CREATION_DATE) || Is(name, X::XML_ELEM_W_SOURCE_DOCUMENT);
}

} // namespace

// ---- reading -----------------------------------------------------------------------------

template <class Traits>
void WordsXMLReaderImplT<Traits>::ErrDuplicateWord(const Textura::LightStringT<char16_t>& word) const
{
    // The message text is loaded through the two message constants of the traits, and the quoted
    // word is its argument.
    const StringW format = Private::LoadStringW(Traits::kDuplicateMessage, Traits::kDuplicateMessageName);
    Faulter::ThrowAppException(format.c_str(), StringW(word).SQuote());
}

template <class Traits>
void WordsXMLReaderImplT<Traits>::DoStartElement(const XMLView&, const XMLView&, const XMLView& qName,
                                                 Markwell::XMLAttributesPtr attributes)
{
    // m_Tokens is the stack of open elements, so its back is the parent of the element now
    // starting. The empty test must come first, since back() needs an entry.
    auto requireParent = [&](const Textura::LightStringT<char16_t>& parent) {
        if (m_Tokens.empty())
            Markwell::ErrInvalidRootElement(qName);
        if (!(m_Tokens.back() == parent))
            Markwell::ErrParentElementExpected(qName, parent);
    };
    if (Is(qName, Traits::SetName())) {
        if (!m_Tokens.empty())
            Markwell::ErrMustBeRootElement(qName);
    } else if (Is(qName, X::XML_ELEM_W_CONTENT_INFO) || Is(qName, Traits::ListName())) {
        // The list needs the set element as its direct parent; as document root it is refused with
        // the invalid-root error.
        requireParent(Traits::SetName());
    } else if (IsHeaderEntry(qName)) {
        requireParent(X::XML_ELEM_W_CONTENT_INFO);
    } else if (Is(qName, Traits::WordName())) {
        if (m_Tokens.empty())
            Markwell::ErrInvalidRootElement(qName);
        // Words may stand directly in the set element or inside the list element; both forms give
        // the same result.
        if (!(m_Tokens.back() == Traits::SetName()) && !(m_Tokens.back() == Traits::ListName()))
            Markwell::ErrParentElementExpected(qName, Traits::SetName(), Traits::ListName());
        XMLView value;
        // A null attribute pointer skips the loop and ends in the missing-attribute error below.
        // An attribute other than the value one raises an error.
        for (int i = 0; attributes && i < attributes->Count(); ++i) {
            XMLView name;
            XMLView attributeValue;
            attributes->Get(i, name, attributeValue);
            if (!Is(name, X::XML_ATTR_W_VALUE))
                Markwell::ErrUnrecognizedAttribute(qName, name);
            value = attributeValue;
        }
        // An empty value counts as a missing one, so an empty word reaches neither the target nor
        // the event.
        if (value.IsEmpty())
            Markwell::ErrAttributeMissing(qName, X::XML_ATTR_W_VALUE);
        const StringW word(value);
        if (!m_Target.IsEmpty())
            m_Target.Add(word);
        // The event fires for each accepted word, whether or not it was also added to m_Target.
        OnReadWord(this, word);
    } else {
        // Unknown: never pushed, so its end tag fails.
        if (Traits::kUnknownRootFails && m_Tokens.empty())
            Markwell::ErrInvalidRootElement(qName);
        // With kUnknownRootFails off, an unknown root gets this far and is refused by DoEndElement
        // instead, where the stack is empty.
        return;
    }
    m_Tokens.emplace_back(StringW(qName));
}

template <class Traits>
void WordsXMLReaderImplT<Traits>::DoEndElement(const XMLView&, const XMLView&, const XMLView& qName)
{
    if (m_Tokens.empty())
        Markwell::ErrElementNotOpen(qName);
    // For Other inside kx:StopWordSet, the end of Other finds kx:StopWordSet on top, so the error
    // names kx:StopWordSet as not closed, not Other.
    if (!(m_Tokens.back() == qName))
        Markwell::ErrElementNotClosed(m_Tokens.back().GetName());
    m_Tokens.pop_back();
    // The stack becomes empty only when the set element closes, so the status is not set here for
    // a document that breaks off earlier.
    if (m_Tokens.empty())
        m_nCompletionStatus = 1;
}

template <class Traits>
WordsXMLReaderT<Traits>::WordsXMLReaderT(bool)
{
    auto impl = std::make_unique<WordsXMLReaderImplT<Traits>>(this);
    // Bind comes before the move because impl is null afterwards. The implementation and its event
    // are both given this reader's address, so the reader must stay in place while they are in
    // use.
    impl->OnReadWord.template Bind<WordsXMLReaderT, &WordsXMLReaderT::ReaderImpl_OnReadWord>(this);
    m_pImpl = std::move(impl);
}

template <class Traits>
bool WordsXMLReaderT<Traits>::ReadFromURL(const StringW& url, WordInserter target)
{
    // The target is emptied and attached before the base class reads, because words are passed on
    // during parsing. An error midway does not undo the emptying.
    target.Empty();
    Impl_()->AttachTo(target);
    return XMLReaderBase::ReadFromURL(XMLView(url));
}

template <class Traits>
bool WordsXMLReaderT<Traits>::ReadFromString(const StringW& xml, WordInserter target)
{
    target.Empty();
    Impl_()->AttachTo(target);
    return XMLReaderBase::ReadFromString(XMLView(xml));
}

template <class Traits>
void WordsXMLReaderT<Traits>::ReaderImpl_OnReadWord(WordsXMLReaderImplT<Traits>*, const StringW& word)
{
    // Handlers receive this reader as the sender, not the internal implementation object.
    OnReadWord(this, word);
}

// ---- writing -----------------------------------------------------------------------------

template <class Traits>
void WordsXMLWriterT<Traits>::WriteFile(const Textura::LightStringT<char16_t>& fileName,
                                        vosk::IteratorT_<StringW> words, Markwell::XMLEncoding encoding)
{
    // _Write asserts on a null m_pXMLWriteStream, so BeginWriteFile has to come first.
    BeginWriteFile(fileName, encoding);
    _Write(words);
}

template <class Traits>
void WordsXMLWriterT<Traits>::WriteStream(Markwell::XMLWriteStream& stream, vosk::IteratorT_<StringW> words)
{
    // The WriteStream overloads differ only in how they fill m_pXMLWriteStream, which _Write then
    // uses.
    m_pXMLWriteStream = Holdwell::RefPtr<Markwell::XMLWriteStream>(&stream, true);
    _Write(words);
}

template <class Traits>
void WordsXMLWriterT<Traits>::WriteStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
                                          vosk::IteratorT_<StringW> words)
{
    m_pXMLWriteStream =
        Holdwell::RefPtr<Markwell::XMLWriteStream>(new Markwell::XMLWriteStream(stream, true));
    _Write(words);
}

template <class Traits>
void WordsXMLWriterT<Traits>::WriteStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                                          vosk::IteratorT_<StringW> words)
{
    m_pXMLWriteStream =
        Holdwell::RefPtr<Markwell::XMLWriteStream>(new Markwell::XMLWriteStream(stream, true));
    _Write(words);
}

// With both flags on, the words "der" and "und" give kx:StopWordSet with the namespace, in it
// kx:StopWords, and in that two kx:StopWord elements. The iterator is read from its current
// position to the end.
template <class Traits>
void WordsXMLWriterT<Traits>::_Write(vosk::IteratorT_<StringW> words)
{
    if (m_pXMLWriteStream.IsNull())
        Faulter::ThrowAssertException("!m_pXMLStream.IsEmpty()", Traits::kWriterModule, __LINE__);
    Markwell::XMLWriteStream& out = *m_pXMLWriteStream;
    if (m_bWriteSetElement) {
        out.BeginWriteElement(Traits::SetName());
        // The namespace goes only on the set element. Without that element the output is a
        // fragment, and whatever encloses it has to declare the kx prefix.
        if (m_bWriteNamespace)
            out.WriteAttribute(X::XML_ATTR_W_XMLNS_KX, KelmarDef::g_KelmarDefinitionNameSpace);
    }
    // The list element is written even when there are no words.
    out.BeginWriteElement(Traits::ListName());
    for (; !words.AtEnd(); words.Next()) {
        out.BeginWriteElement(Traits::WordName());
        out.WriteAttribute(X::XML_ATTR_W_VALUE, words.c_At());
        out.EndWriteElement(Traits::WordName());
    }
    out.EndWriteElement(Traits::ListName());
    // Must test the same flag as the opening above, or the start and end tags no longer match.
    if (m_bWriteSetElement)
        out.EndWriteElement(Traits::SetName());
}

// The template bodies are in this source file, so other source files can link only to the
// instantiations listed here. A further word list needs its own traits and three more such lines.
template class WordsXMLReaderImplT<StopWordsTraits>;
template class WordsXMLReaderT<StopWordsTraits>;
template class WordsXMLWriterT<StopWordsTraits>;
template class WordsXMLReaderImplT<PositiveWordsTraits>;
template class WordsXMLReaderT<PositiveWordsTraits>;
template class WordsXMLWriterT<PositiveWordsTraits>;

} // namespace KelmarIdx
