// Hit lists as XML:
//
//   <TermHits Query="...">                  the query attribute only when not empty
//     <TermHit DocInfoID="1" BlockInfoID="2" ZoneID="3" TermAdjacency="4" DocKey=""
//              BlockKey="" DocTypeDescr="" DisplayLabel="" TermPath="" Reliable="false"/>
//   </TermHits>
//
//   <DocumentHits Query="...">
//     <DocumentHit DocInfoID="1" DocKey="" BlockKey="" DocTypeDescr="" DisplayLabel=""
//                  TermPath="..."/>        TermPath only when not empty
//   </DocumentHits>
//
// Reading: DocInfoID (and for term hits BlockInfoID and ZoneID) are required and read
// as the number they begin with; TermAdjacency is 0 when absent; a term hit without
// Reliable stays as it was (a new hit: reliable). Names are exact; text is ignored;
// any other attribute is an error; an element of another name inside a hit list
// fails at its end tag. Hits reach the owner one by one as their elements end.
#pragma once

#include <KelmarIdx_Hits.h>

#include <Holdwell_RefObject.h>
#include <markwell_xmlencoding.h>
#include <markwell_xmlreaderwrapper.h>
#include <markwell_xmltoken.h>
#include <markwell_xmlwriter2.h>
#include <vosk_Closures.h>

#include <memory>
#include <vector>

namespace KelmarIdx {

namespace XMLConstants {
namespace TermHit {
extern const char XML_ELEM_A_TERM_HITS[];
extern const char16_t XML_ELEM_W_TERM_HITS[];
extern const char XML_ELEM_A_TERM_HIT[];
extern const char16_t XML_ELEM_W_TERM_HIT[];
extern const char XML_ATTR_A_DOC_INFO_ID[];
extern const char16_t XML_ATTR_W_DOC_INFO_ID[];
extern const char XML_ATTR_A_BLOCK_INFO_ID[];
extern const char16_t XML_ATTR_W_BLOCK_INFO_ID[];
extern const char XML_ATTR_A_ZONE_ID[];
extern const char16_t XML_ATTR_W_ZONE_ID[];
extern const char XML_ATTR_A_TERM_ADJACENCY[];
extern const char16_t XML_ATTR_W_TERM_ADJACENCY[];
extern const char XML_ATTR_A_DOCKEY[];
extern const char16_t XML_ATTR_W_DOCKEY[];
extern const char XML_ATTR_A_BLOCKKEY[];
extern const char16_t XML_ATTR_W_BLOCKKEY[];
extern const char XML_ATTR_A_DOCTYPE_DESCR[];
extern const char16_t XML_ATTR_W_DOCTYPE_DESCR[];
extern const char XML_ATTR_A_DISPLAY_LABEL[];
extern const char16_t XML_ATTR_W_DISPLAY_LABEL[];
extern const char XML_ATTR_A_TERM_PATH[];
extern const char16_t XML_ATTR_W_TERM_PATH[];
extern const char XML_ATTR_A_RELIABLE[];
extern const char16_t XML_ATTR_W_RELIABLE[];
extern const char XML_ATTR_A_QUERY[];
extern const char16_t XML_ATTR_W_QUERY[];
} // namespace TermHit
namespace DocumentHit {
extern const char XML_ELEM_A_DOCUMENT_HITS[];
extern const char16_t XML_ELEM_W_DOCUMENT_HITS[];
extern const char XML_ELEM_A_DOCUMENT_HIT[];
extern const char16_t XML_ELEM_W_DOCUMENT_HIT[];
using TermHit::XML_ATTR_A_BLOCKKEY;
using TermHit::XML_ATTR_A_DISPLAY_LABEL;
using TermHit::XML_ATTR_A_DOC_INFO_ID;
using TermHit::XML_ATTR_A_DOCKEY;
using TermHit::XML_ATTR_A_DOCTYPE_DESCR;
using TermHit::XML_ATTR_A_QUERY;
using TermHit::XML_ATTR_A_TERM_PATH;
using TermHit::XML_ATTR_W_BLOCKKEY;
using TermHit::XML_ATTR_W_DISPLAY_LABEL;
using TermHit::XML_ATTR_W_DOC_INFO_ID;
using TermHit::XML_ATTR_W_DOCKEY;
using TermHit::XML_ATTR_W_DOCTYPE_DESCR;
using TermHit::XML_ATTR_W_QUERY;
using TermHit::XML_ATTR_W_TERM_PATH;
} // namespace DocumentHit
} // namespace XMLConstants

// What differs between the two kinds of hit lists.
struct TermHitXMLTraits
{
    using Hit = ITermHit;
    static const char16_t* ListName();
    static const char16_t* HitName();
    static const char* HitAssertion();
    static Holdwell::CoPtr<ITermHit> Create();
    // Checks the element's attributes and sets them on the hit.
    static void Read(const Markwell::XMLAttributesPtr& attributes, ITermHit& hit);
};

struct DocumentHitXMLTraits
{
    using Hit = IDocumentHit;
    static const char16_t* ListName();
    static const char16_t* HitName();
    static const char* HitAssertion();
    static Holdwell::CoPtr<IDocumentHit> Create();
    static void Read(const Markwell::XMLAttributesPtr& attributes, IDocumentHit& hit);
};

template <class Traits>
class HitsXMLWriterT : public Holdwell::RefObject, public Markwell::XMLWriterBase
{
public:
    using HitPtr = Holdwell::CoPtr<typename Traits::Hit>;

    void SetQuery(const Textura::LightStringT<char16_t>& query)
    {
        m_Query = Textura::StringT<char16_t>(query);
    }
    void WriteFile(const Textura::LightStringT<char16_t>& path,
                   vosk::IteratorT_<Holdwell::CoPtr<IUnknown>> hits, Markwell::XMLEncoding encoding);
    void WriteFile(const Textura::LightStringT<char16_t>& path, vosk::IteratorT<HitPtr>& hits,
                   Markwell::XMLEncoding encoding);
    // Writes to the caller's stream, which stays the writer's until the next write.
    void WriteStream(Markwell::XMLWriteStream& stream, vosk::IteratorT<HitPtr>& hits);
    void _Write(vosk::IteratorT_<Holdwell::CoPtr<IUnknown>> hits);
    void _Write(vosk::IteratorT<HitPtr>& hits);

private:
    void BeginList_();
    void WriteHit_(const Holdwell::CoPtrC<typename Traits::Hit>& hit);

    Textura::StringT<char16_t> m_Query;
};

// The element handler of one hit element ("TermHit" or "DocumentHit").
template <class Traits>
class HitXMLReaderImplT : public Markwell::XMLReaderImplBase
{
public:
    using HitPtr = Holdwell::CoPtr<typename Traits::Hit>;

    explicit HitXMLReaderImplT(Markwell::XMLReaderWrapper* reader);

    void DoStartDocument() override {}
    void DoEndDocument() override {}
    void DoCharacters(const Markwell::XMLView&) override {}
    void DoStartElement(const Markwell::XMLView& uri, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& uri, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;

    HitPtr GetHit() const { return m_pHit; }
    const std::vector<Markwell::XMLToken>& GetTokenStack() const { return m_Tokens; }
    void Reset() override;
    void AttachToHit(HitPtr hit);
    void SetRootElementName(const Textura::StringT<char16_t>& name) { m_RootName = name; }

private:
    std::vector<Markwell::XMLToken> m_Tokens;
    Textura::StringT<char16_t> m_RootName;
    HitPtr m_pHit;
};

// The element handler of a hit list's root ("TermHits" or "DocumentHits").
template <class Traits>
class HitsXMLReaderImplT : public Markwell::XMLReaderImplBase
{
public:
    explicit HitsXMLReaderImplT(Markwell::XMLReaderWrapper* reader);

    void DoStartDocument() override {}
    void DoEndDocument() override {}
    void DoCharacters(const Markwell::XMLView&) override {}
    void DoStartElement(const Markwell::XMLView& uri, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& uri, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;

    const std::vector<Markwell::XMLToken>& GetTokenStack() const { return m_Tokens; }
    void Reset() override;
    void SetRootElementName(const Textura::StringT<char16_t>& name) { m_RootName = name; }

    vosk::ClosureT<void(HitsXMLReaderImplT*, const Textura::LightStringT<char16_t>&)> OnReadQuery;

private:
    std::vector<Markwell::XMLToken> m_Tokens;
    Textura::StringT<char16_t> m_RootName;
};

// Reads one hit element from a text.
template <class Traits>
class HitXMLReaderT : public Markwell::XMLReaderWrapper
{
public:
    using HitPtr = Holdwell::CoPtr<typename Traits::Hit>;

    HitXMLReaderT();
    bool ReadFromString(const Textura::StringT<char16_t>& xml, HitPtr hit);

private:
    HitXMLReaderImplT<Traits>* Impl_() const
    {
        return static_cast<HitXMLReaderImplT<Traits>*>(m_pImpl.get());
    }
    HitPtr m_pHit;
};

// Reads a hit list; each hit reaches OnReadHit as its element ends.
template <class Traits>
class HitsXMLReaderT : public Markwell::XMLReaderWrapper
{
public:
    using HitPtr = Holdwell::CoPtr<typename Traits::Hit>;

    HitsXMLReaderT();

    void DoStartElement(const Markwell::XMLView& uri, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& uri, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;
    void DoEnd() override;
    void ReaderImpl_OnReadQuery(HitsXMLReaderImplT<Traits>* impl,
                                const Textura::LightStringT<char16_t>& query);

    vosk::ClosureT<void(HitsXMLReaderT*, HitPtr)> OnReadHit;
    vosk::ClosureT<void(HitsXMLReaderT*, const Textura::LightStringT<char16_t>&)> OnReadQuery;

private:
    HitsXMLReaderImplT<Traits>* List_() const
    {
        return static_cast<HitsXMLReaderImplT<Traits>*>(m_pImpl.get());
    }

    std::unique_ptr<HitXMLReaderImplT<Traits>> m_pHitImpl;
    Markwell::XMLReaderImplBase* m_pCurrent = nullptr;
};

using TermHits_XMLWriter = HitsXMLWriterT<TermHitXMLTraits>;
using TermHit_XMLReaderImpl = HitXMLReaderImplT<TermHitXMLTraits>;
using TermHit_XMLReader = HitXMLReaderT<TermHitXMLTraits>;
using TermHits_XMLReaderImpl = HitsXMLReaderImplT<TermHitXMLTraits>;
using TermHits_XMLReader = HitsXMLReaderT<TermHitXMLTraits>;
using DocumentHits_XMLWriter = HitsXMLWriterT<DocumentHitXMLTraits>;
using DocumentHit_XMLReaderImpl = HitXMLReaderImplT<DocumentHitXMLTraits>;
using DocumentHit_XMLReader = HitXMLReaderT<DocumentHitXMLTraits>;
using DocumentHits_XMLReaderImpl = HitsXMLReaderImplT<DocumentHitXMLTraits>;
using DocumentHits_XMLReader = HitsXMLReaderT<DocumentHitXMLTraits>;

extern template class HitsXMLWriterT<TermHitXMLTraits>;
extern template class HitXMLReaderImplT<TermHitXMLTraits>;
extern template class HitXMLReaderT<TermHitXMLTraits>;
extern template class HitsXMLReaderImplT<TermHitXMLTraits>;
extern template class HitsXMLReaderT<TermHitXMLTraits>;
extern template class HitsXMLWriterT<DocumentHitXMLTraits>;
extern template class HitXMLReaderImplT<DocumentHitXMLTraits>;
extern template class HitXMLReaderT<DocumentHitXMLTraits>;
extern template class HitsXMLReaderImplT<DocumentHitXMLTraits>;
extern template class HitsXMLReaderT<DocumentHitXMLTraits>;

} // namespace KelmarIdx
