// Synonym sets as XML ("SynonymSetWords.xml", and embedded in other formats):
//
//   <kx:SynonymSet [xmlns:kx="..."] Name="...">
//     <kx:SynonymRing ID="R1">
//       <kx:SynonymWord Value="Paris"/>
//     </kx:SynonymRing>
//   </kx:SynonymSet>
//
// Read as well: rings wrapped in "kx:SynonymRings", and a "kx:ContentInfo" block
// ("kx:Title" and "kx:Abstract" empty the set's title and abstract; "kx:Format",
// "kx:Generator", "kx:CreationDate" and "kx:SourceDocument" are skipped). Names are
// compared as written, prefix included; text content is ignored. A ring's ID and a
// word's value are required; a value the set already holds (ignoring case) and a
// ring ID it already uses are errors.
#pragma once

#include <KelmarIdx_Synonyms.h>
#include <KelmarIdx_XMLReaderFrame.h>

#include <Loomer_MTRefObject.h>
#include <markwell_xmlencoding.h>
#include <markwell_xmlreaderwrapper.h>
#include <markwell_xmltoken.h>
#include <markwell_xmlwriter2.h>
#include <vosk_Closures.h>

#include <functional>
#include <vector>

namespace KelmarIdx {

namespace SynonymSetXMLConstants {
extern const Textura::LightStringT<char> XML_ELEM_A_SYNONYM_SET;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_SYNONYM_SET;
extern const Textura::LightStringT<char> XML_ELEM_A_SYNONYM_RINGS;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_SYNONYM_RINGS;
extern const Textura::LightStringT<char> XML_ELEM_A_SYNONYM_RING;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_SYNONYM_RING;
extern const Textura::LightStringT<char> XML_ELEM_A_SYNONYM_WORD;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_SYNONYM_WORD;
} // namespace SynonymSetXMLConstants

namespace XMLConstants {
extern const Textura::LightStringT<char> XML_ELEM_A_ABSTRACT;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_ABSTRACT;
extern const Textura::LightStringT<char> XML_ELEM_A_CONTENT_INFO;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_CONTENT_INFO;
extern const Textura::LightStringT<char> XML_ELEM_A_TITLE;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_TITLE;
extern const Textura::LightStringT<char> XML_ELEM_A_COPY;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_COPY;
extern const Textura::LightStringT<char> XML_ELEM_A_CREATION_DATE;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_CREATION_DATE;
extern const Textura::LightStringT<char> XML_ELEM_A_FORMAT;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_FORMAT;
extern const Textura::LightStringT<char> XML_ELEM_A_GENERATOR;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_GENERATOR;
extern const Textura::LightStringT<char> XML_ELEM_A_SOURCE_DOCUMENT;
extern const Textura::LightStringT<char16_t> XML_ELEM_W_SOURCE_DOCUMENT;
extern const Textura::LightStringT<char> XML_ATTR_A_XMLNS_KX;
extern const Textura::LightStringT<char16_t> XML_ATTR_W_XMLNS_KX;
extern const Textura::LightStringT<char> XML_ATTR_A_NAME;
extern const Textura::LightStringT<char16_t> XML_ATTR_W_NAME;
extern const Textura::LightStringT<char> XML_ATTR_A_CAPTION;
extern const Textura::LightStringT<char16_t> XML_ATTR_W_CAPTION;
extern const Textura::LightStringT<char> XML_ATTR_A_VALUE;
extern const Textura::LightStringT<char16_t> XML_ATTR_W_VALUE;
extern const Textura::LightStringT<char> XML_ATTR_A_LANGUAGE;
extern const Textura::LightStringT<char16_t> XML_ATTR_W_LANGUAGE;
extern const Textura::LightStringT<char> XML_ATTR_A_ID;
extern const Textura::LightStringT<char16_t> XML_ATTR_W_ID;
} // namespace XMLConstants

// The element handler; another format's reader may embed it for a synonym-set element.
class XMLSynonymSetReaderImpl : public XMLTokenReaderImplBase
{
public:
    explicit XMLSynonymSetReaderImpl(Markwell::XMLReaderWrapper* reader) : XMLTokenReaderImplBase(reader) {}

    // The set that the next elements fill; it is not emptied.
    void SetSynonymSet(const SynonymSetPtr& set) { m_pSet = set; }
    void Reset() override;

    void DoStartElement(const Markwell::XMLView& uri, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& uri, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;

    [[noreturn]] void ErrRingDuplicateSynonymWord(const Textura::StringT<char16_t>& ringID,
                                                  const Textura::LightStringT<char16_t>& value) const;
    [[noreturn]] void ErrGlobalDuplicateSynonymWord(const Textura::StringT<char16_t>& ringID,
                                                    const Textura::StringT<char16_t>& otherID,
                                                    const Textura::LightStringT<char16_t>& value) const;

    vosk::ClosureT<void(XMLSynonymSetReaderImpl*, SynonymRingPtr)> OnReadSynonymRing;
    vosk::ClosureT<void(XMLSynonymSetReaderImpl*, SynonymWordPtr)> OnReadSynonymWord;

private:
    void CheckParent_(const Markwell::XMLView& element, const Textura::LightStringT<char16_t>& parent) const;

    std::vector<SynonymRingPtr> m_Rings; // the ring of each open "kx:SynonymRing"
    SynonymSetPtr m_pSet;
};

class XMLSynonymSetReader : public Markwell::XMLReaderWrapper
{
public:
    explicit XMLSynonymSetReader(bool threadSafe = false);

    // Fills the set, which is not emptied first, inside one update of it.
    bool ReadFromURL(const Textura::StringT<char16_t>& url, const SynonymSetPtr& set);
    bool ReadFromString(const Textura::StringT<char16_t>& xml, const SynonymSetPtr& set);
    void ReaderImpl_ReadSynonymRing(XMLSynonymSetReaderImpl* impl, SynonymRingPtr ring);
    void ReaderImpl_ReadSynonymWord(XMLSynonymSetReaderImpl* impl, SynonymWordPtr word);

    vosk::ClosureT<void(XMLSynonymSetReader*, SynonymRingPtr)> OnReadSynonymRing;
    vosk::ClosureT<void(XMLSynonymSetReader*, SynonymWordPtr)> OnReadSynonymWord;

private:
    bool Read_(const SynonymSetPtr& set, const std::function<bool()>& parse);
    XMLSynonymSetReaderImpl* Impl_() const { return static_cast<XMLSynonymSetReaderImpl*>(m_pImpl.get()); }

    SynonymSetPtr m_pSet;
};

class XMLSynonymSetWriter : public Loomer::MTRefObject, public Markwell::XMLWriterBase
{
public:
    explicit XMLSynonymSetWriter(bool threadSafe = false);

    // Nothing (and no file) without a set.
    void WriteFile(const Textura::LightStringT<char16_t>& fileName, const SynonymSetPtrC& set,
                   Markwell::XMLEncoding encoding);
    void WriteStream(Markwell::XMLWriteStream& stream, const SynonymSetPtrC& set);
    void WriteStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
                     const SynonymSetPtrC& set);
    void WriteStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                     const SynonymSetPtrC& set);
    void _Write(const SynonymSetPtrC& set);

    bool m_bWriteNamespace = false;
};

} // namespace KelmarIdx
