// Stop-word and positive-word lists as XML ("StopWords.xml", "PositiveWords.xml"):
//
//   <kx:StopWordSet [xmlns:kx="..."]>          the set element may be left out when
//     <kx:StopWords>                           the list is embedded in a document
//       <kx:StopWord Value="der"/>
//     </kx:StopWords>
//   </kx:StopWordSet>
//
// The positive-word format is the same with "PositiveWord". Read as well: words
// directly under the set element, several list elements and "kx:ContentInfo"
// headers. Each read clears the target first; a word read twice is inserted twice.
// An unknown root fails at once in the stop-word reader and at the next element in
// the positive-word reader.
#pragma once

#include <KelmarIdx_XMLReaderFrame.h>

#include <Loomer_MTRefObject.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <markwell_xmlencoding.h>
#include <markwell_xmlreaderwrapper.h>
#include <markwell_xmltoken.h>
#include <markwell_xmlwriter2.h>
#include <vosk_Closures.h>
#include <vosk_Inserters.h>
#include <vosk_Iterators.h>

#include <vector>

namespace KelmarIdx {

namespace StopWordsXMLConstants {
extern const Textura::LightStringT<char> XML_ELEM_A_STOPWORD_SET;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_STOPWORD_SET;
extern const Textura::LightStringT<char> XML_ELEM_A_STOPWORDS;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_STOPWORDS;
extern const Textura::LightStringT<char> XML_ELEM_A_STOPWORD;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_STOPWORD;
} // namespace StopWordsXMLConstants

namespace PositiveWordsXMLConstants {
extern const Textura::LightStringT<char> XML_ELEM_A_POSITIVEWORD_SET;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_POSITIVEWORD_SET;
extern const Textura::LightStringT<char> XML_ELEM_A_POSITIVEWORDS;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_POSITIVEWORDS;
extern const Textura::LightStringT<char> XML_ELEM_A_POSITIVEWORD;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_POSITIVEWORD;
} // namespace PositiveWordsXMLConstants

struct StopWordsTraits
{
    static const Textura::LightStringT<char16_t>& SetName();
    static const Textura::LightStringT<char16_t>& ListName();
    static const Textura::LightStringT<char16_t>& WordName();
    static constexpr bool kUnknownRootFails = true;
    static constexpr unsigned kDuplicateMessage = 1003;
    static constexpr const char* kDuplicateMessageName = "IDS_ERR_DUPLICATE_STOPWORD";
    static constexpr const char* kWriterModule = "kelmaridx_xmlstopwords_writer";
};

struct PositiveWordsTraits
{
    static const Textura::LightStringT<char16_t>& SetName();
    static const Textura::LightStringT<char16_t>& ListName();
    static const Textura::LightStringT<char16_t>& WordName();
    static constexpr bool kUnknownRootFails = false;
    static constexpr unsigned kDuplicateMessage = 1004;
    static constexpr const char* kDuplicateMessageName = "IDS_ERR_DUPLICATE_POSITIVEWORD";
    static constexpr const char* kWriterModule = "kelmaridx_xmlpositivewords_writer";
};

using WordInserter = vosk::InserterT_<const Textura::StringT<char16_t>&>;

template <class Traits>
class WordsXMLReaderImplT : public XMLTokenReaderImplBase
{
public:
    explicit WordsXMLReaderImplT(Markwell::XMLReaderWrapper* reader) : XMLTokenReaderImplBase(reader) {}

    // Keeps a copy of the inserter; an empty handle detaches.
    void AttachTo(WordInserter inserter) { m_Target = inserter; }

    void DoStartElement(const Markwell::XMLView& uri, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& uri, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;

    // "Duplicate stop word 'w' found" / "Duplicate positive word 'w' found".
    [[noreturn]] void ErrDuplicateWord(const Textura::LightStringT<char16_t>& word) const;

    vosk::ClosureT<void(WordsXMLReaderImplT*, const Textura::StringT<char16_t>&)> OnReadWord;

private:
    WordInserter m_Target;
};

template <class Traits>
class WordsXMLReaderT : public Markwell::XMLReaderWrapper
{
public:
    explicit WordsXMLReaderT(bool = false);

    // Clear the target, then insert every word read.
    bool ReadFromURL(const Textura::StringT<char16_t>& url, WordInserter target);
    bool ReadFromString(const Textura::StringT<char16_t>& xml, WordInserter target);
    void ReaderImpl_OnReadWord(WordsXMLReaderImplT<Traits>* impl, const Textura::StringT<char16_t>& word);

    vosk::ClosureT<void(WordsXMLReaderT*, const Textura::StringT<char16_t>&)> OnReadWord;

private:
    WordsXMLReaderImplT<Traits>* Impl_() const
    {
        return static_cast<WordsXMLReaderImplT<Traits>*>(m_pImpl.get());
    }
};

template <class Traits>
class WordsXMLWriterT : public Loomer::MTRefObject, public Markwell::XMLWriterBase
{
public:
    explicit WordsXMLWriterT(bool threadSafe = false) : MTRefObject(threadSafe) {}

    void WriteFile(const Textura::LightStringT<char16_t>& fileName,
                   vosk::IteratorT_<Textura::StringT<char16_t>> words, Markwell::XMLEncoding encoding);
    void WriteStream(Markwell::XMLWriteStream& stream, vosk::IteratorT_<Textura::StringT<char16_t>> words);
    void WriteStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
                     vosk::IteratorT_<Textura::StringT<char16_t>> words);
    void WriteStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                     vosk::IteratorT_<Textura::StringT<char16_t>> words);
    void _Write(vosk::IteratorT_<Textura::StringT<char16_t>> words);

    bool m_bWriteNamespace = false;
    bool m_bWriteSetElement = true;
};

using XMLStopWordsReaderImpl = WordsXMLReaderImplT<StopWordsTraits>;
using XMLStopWordsReader = WordsXMLReaderT<StopWordsTraits>;
using XMLStopWordsWriter = WordsXMLWriterT<StopWordsTraits>;
using XMLPositiveWordsReaderImpl = WordsXMLReaderImplT<PositiveWordsTraits>;
using XMLPositiveWordsReader = WordsXMLReaderT<PositiveWordsTraits>;
using XMLPositiveWordsWriter = WordsXMLWriterT<PositiveWordsTraits>;

extern template class WordsXMLReaderImplT<StopWordsTraits>;
extern template class WordsXMLReaderT<StopWordsTraits>;
extern template class WordsXMLWriterT<StopWordsTraits>;
extern template class WordsXMLReaderImplT<PositiveWordsTraits>;
extern template class WordsXMLReaderT<PositiveWordsTraits>;
extern template class WordsXMLWriterT<PositiveWordsTraits>;

} // namespace KelmarIdx
