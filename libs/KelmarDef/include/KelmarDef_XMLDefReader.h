// The reader of the XML definition format: fills a definition set from a document
// whose root is "kx:DefinitionSet".
//
// XMLDefReader is the public face (a Markwell front reader); XMLDefReaderImpl, its
// content handler, keeps one token per open element, checks each element's place,
// and hands each element of the format to the code of its section. Every read
// clears the set first and keeps it inside one update, so the set's receivers see
// exactly one change per read, whether it succeeds or fails; nothing read before a
// failure is taken out again.
//
// The path-panel masks a document embeds ("kx:PathPanelMask" below a segment,
// "kx:Mask" below a compound title or virtual index term) go to the mask reader from
// their start tag to their own closing tag, which hands control back whatever the
// mask reader made of them; only a mask it completed is stored.
//
// Errors and warnings follow the reader base: with m_bThrowErrors (the default) the
// first error ends the read; with it cleared every error goes to OnError and the read
// goes on with the next event. Unknown elements are skipped with one warning for the
// outermost.
#pragma once

#include <KelmarDef_DefinitionSet.h>

#include <Textura_LightString.h>
#include <Textura_String.h>
#include <markwell_xmlreaderwrapper.h>
#include <markwell_xmltoken.h>
#include <vosk_Stacks.h>

#include <platform/bstr.h>

#include <cstddef>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace KelmarDef {

class DefinitionSetImpl;
namespace Private {
struct XMLDefElement;
}
namespace PathPanelMask {
class XMLPPLReaderImpl;
}

// The reader's open elements, the top last: each token beside the format's entry for
// it (null for an element the reader ignores). A token is made in its place and, when
// nothing at its end wants it, ends there: neither its name nor its object moves in
// or out. Peek(0) is the top.
class XMLDefTokenStack
{
public:
    // A token of that name and without object on top.
    void Open(const Textura::StringT<char16_t>& name, const Private::XMLDefElement* element)
    {
        m_Entries.emplace_back(name, element);
    }
    // The top token moved out; Drop ends it where it stands.
    Markwell::XMLToken Pop();
    void Drop()
    {
        if (m_Entries.empty()) [[unlikely]]
            ErrEmpty_();
        m_Entries.pop_back();
    }
    const Markwell::XMLToken& Peek(int depth) const { return At_(depth).token; }
    Markwell::XMLToken& Peek(int depth) { return const_cast<Entry&>(At_(depth)).token; }
    const Private::XMLDefElement* GetElement(int depth) const { return At_(depth).element; }
    int Count() const { return static_cast<int>(m_Entries.size()); }
    bool IsEmpty() const { return m_Entries.empty(); }
    // Removes every token; the storage stays.
    void Empty() { m_Entries.clear(); }

private:
    struct Entry
    {
        Entry(const Textura::StringT<char16_t>& name, const Private::XMLDefElement* e)
            : token(name), element(e)
        {}
        Markwell::XMLToken token;
        const Private::XMLDefElement* element;
    };
    const Entry& At_(int depth) const
    {
        if (static_cast<unsigned>(depth) >= m_Entries.size()) [[unlikely]]
            ErrDepth_();
        return m_Entries[m_Entries.size() - static_cast<std::size_t>(depth) - 1];
    }
    [[noreturn]] static void ErrEmpty_();
    [[noreturn]] static void ErrDepth_();

    std::vector<Entry> m_Entries;
};

// The front reader hands it every event straight (not through the frame's registry of
// element handlers): the reader's elements are dispatched by its own table, and no
// handler of the frame can be registered with it.
class XMLDefReaderImpl final : public Markwell::XMLReaderImplBase
{
    using XMLReaderImplBase::RegisterEndElementHandler;
    using XMLReaderImplBase::RegisterStartElementHandler;

public:
    using String = Textura::StringT<char16_t>;
    using LightString = Textura::LightStringT<char16_t>;
    using TokenStack = XMLDefTokenStack;

    explicit XMLDefReaderImpl(Markwell::XMLReaderWrapper* reader);
    ~XMLDefReaderImpl() override;

    // The set the reads fill; whether it is the library's own class is told here once,
    // not looked up again for every element that enters it.
    void SetDefinitionSet(const DefinitionSetPtr& set);
    const DefinitionSetPtr& GetDefinitionSet() const { return m_pDef; }
    // The set as the library's own class, held by m_pDef; null for another class.
    DefinitionSetImpl* GetDefinitionSetImpl_() const { return m_pDefImpl; }
    // Whether what the read makes for the set is to be thread-safe: as the set is.
    bool IsDefinitionSetThreadSafe_() const { return m_pDefImpl ? m_bDefThreadSafe : m_pDef->IsThreadSafe(); }
    // One token per open element the reader accepted or ignored; Peek(0) is the
    // parent of the element being started.
    TokenStack& GetTokenStack() { return m_TokenStack; }
    const TokenStack& GetTokenStack() const { return m_TokenStack; }
    // The format's entry of the token `depth` places below the top of the stack; null
    // for an element the reader ignores.
    const Private::XMLDefElement* GetElement(int depth) const { return m_TokenStack.GetElement(depth); }

    void DoCharacters(const Markwell::XMLView& text) override;
    void DoEndDocument() override {}
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;
    void DoStartDocument() override {}
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    // Status 0, both stacks and every section's read state emptied.
    void Reset() override;

    // What a section keeps for the length of one read (pending references, IDs seen):
    // made empty on first use, dropped by Reset.
    template <class State>
    State& GetReadState()
    {
        std::shared_ptr<void>& slot = m_ReadStates[std::type_index(typeid(State))];
        if (!slot)
            slot = std::make_shared<State>();
        return *static_cast<State*>(slot.get());
    }

    // The reports of the format's references, each name in single quotes.
    [[noreturn]] void ErrInvalidDelimiterRule(const LightString& id) const;
    [[noreturn]] void ErrInvalidFieldDef(const LightString& segmentID, const LightString& tagID) const;
    [[noreturn]] void ErrInvalidIndexSection(const LightString& id) const;
    [[noreturn]] void ErrInvalidSegment(const LightString& id) const;
    [[noreturn]] void ErrInvalidShortCut(const LightString& shortcut) const;
    [[noreturn]] void ErrInvalidTag(const LightString& id) const;
    [[noreturn]] void ErrInvalidIndexEntryType(const LightString& segmentID, const LightString& tagID,
                                               const LightString& sectionID) const;
    [[noreturn]] void ErrInvalidReversedSectionID(const LightString& sectionID,
                                                  const LightString& missingID) const;
    [[noreturn]] void ErrMisplacedSourceIndexes(const LightString& indexDefID) const;
    [[noreturn]] void ErrInvalidViewRef(const LightString& viewID) const;
    // Filled entry ID first: "IndexEntry with ID=<entry> is doubled in FieldDef=<field>, Segment=<segment>".
    [[noreturn]] void ErrIndexEntryDoubled(const LightString& segmentID, const LightString& tagID,
                                           const LightString& entryID) const;
    [[noreturn]] void ErrInvalidVirtualIndexTerm(const LightString& sectionID,
                                                 const LightString& segmentID) const;

private:
    void StartElement_(const Private::XMLDefElement& element, const Markwell::XMLView& qName,
                       const Markwell::XMLAttributesPtr& attributes);
    void StartRegistered_(const Private::XMLDefElement& element,
                          const Markwell::XMLAttributesPtr& attributes);
    void StartUnknown_(const Markwell::XMLView& qName);
    void CheckPlace_(const Private::XMLDefElement& element, int parentDepth) const;
    void EndRegistered_(const Private::XMLDefElement& element);
    // The top token's end: moved out to the entry's end, if it has one, else ended on
    // the stack.
    void EndToken_(const Private::XMLDefElement* element);

    TokenStack m_TokenStack;
    // The open elements inside an unknown element, the unknown element included.
    vosk::StackT<Markwell::XMLToken> m_IgnoredStack;
    DefinitionSetPtr m_pDef;
    DefinitionSetImpl* m_pDefImpl = nullptr; // m_pDef when it is the library's own class
    bool m_bDefThreadSafe = false;           // m_pDefImpl's, which it keeps from its start
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_ReadStates;
};

class XMLDefReader : public Markwell::XMLReaderWrapper
{
public:
    using String = Textura::StringT<char16_t>;

    // The flag is the thread-safety of the sets read into; the reader itself serves
    // one thread at a time.
    explicit XMLDefReader(bool threadSafe);
    ~XMLDefReader() override;

    // Each returns true when the document was read to its end (or the read was
    // aborted), false when it stopped on an error with m_bThrowErrors cleared. An
    // empty set fails the assertion "!pDef.IsEmpty()" before anything is touched.
    bool ReadFromURL(const String& url, const DefinitionSetPtr& set);
    // Narrow text is UTF-8.
    bool ReadFromString(const Textura::LightStringT<char>& text, const DefinitionSetPtr& set);
    bool ReadFromString(const Textura::LightStringT<char16_t>& text, const DefinitionSetPtr& set);
    bool ReadFromBSTR(BSTR text, const DefinitionSetPtr& set);

    void DoCharacters(const Markwell::XMLView& text) override;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;

    XMLDefReaderImpl& GetContentHandler() { return *m_pContentHandler; }

private:
    template <class Parse>
    bool Read_(const DefinitionSetPtr& set, const Parse& parse);
    bool MaskCurrent_() const;
    // Text reaches the reader only where it is read: inside a mask, or while the open
    // element's entry takes character data. Elsewhere (the layout of an indented file,
    // about half its pieces) the parser passes it over undecoded. Set after every start
    // and end tag, also one that raised: with errors kept the parse goes on.
    void DeliverTextAsNeeded_() noexcept;
    void StartMask_(const Markwell::XMLView& qName, const Markwell::XMLAttributesPtr& attributes);
    // At each end tag while the mask reader is current; at the mask element's own, with
    // `completed` false when the mask reader raised there, control goes back.
    void EndMask_(bool completed);

    XMLDefReaderImpl* m_pContentHandler; // owned by m_pImpl
    DefinitionSetPtr m_pDef;             // the set of the last read
    // Made at the first mask and kept; current only inside a mask element.
    std::unique_ptr<PathPanelMask::XMLPPLReaderImpl> m_pMaskHandler;
    int m_nMaskDepth = 0; // open elements of the current mask, its own included
    unsigned long m_nMaskLanguage = 0;
};

} // namespace KelmarDef
