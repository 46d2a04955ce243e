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

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <ZEPT_Value.h>
#include <markwell_xmlreaderwrapper.h>
#include <markwell_xmltoken.h>
#include <vosk_Stacks.h>

#include <platform/bstr.h>
#include <platform/xmlsaxutf8.h>

#include <cstddef>
#include <memory>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace KelmarDef {

class DefinitionSetImpl;
namespace Private {
struct XMLDefElement;
struct FieldDefQueue;
class XMLDefAttributeMemo;
} // namespace Private
namespace PathPanelMask {
class XMLPPLReaderImpl;
}

// What a token of the reader carries: nothing, an object of the library (held by a
// reference of its own, or lent: kept alive by another holder as long as the token
// stands), an interface, or a value of another kind (a text). The token holds it
// directly, not through a counted value of its own.
struct XMLDefTokenObject
{
    Holdwell::AutoPtr<Holdwell::RefObjectBase> object;
    // A top-level field definition that waits in the reader's queue and then belongs
    // to its segment's tree, which hold it until the read ends; without a reference,
    // whose count would change by interlocked operations twice for every field.
    Holdwell::RefObjectBase* lent = nullptr;
    Holdwell::CoPtr<IUnknown> unknown;
    // A tag that the set took with the reader's reference, and holds until the read ends.
    IUnknown* lentInterface = nullptr;
    ZEPT::IValuePtr value;

    Holdwell::RefObjectBase* Object() const { return object.IsNull() ? lent : object.Get(); }
    IUnknown* Interface() const { return unknown.IsNull() ? lentInterface : unknown.Get(); }
    bool IsEmpty() const { return !Object() && !Interface() && value.IsNull(); }
};

// What an element's start answers: nothing, as what it makes for the element's token
// goes into the token's place directly (XMLDefReaderImpl::Starting_).
struct XMLDefStarted
{};

// One open element of the reader: its name, the format's entry for it (null for an
// element the reader ignores) and what the element's start made for it. A known
// element's name is its entry's string, shared by every token of it (the registry
// keeps it); only an ignored element's token holds a name of its own.
class XMLDefToken
{
public:
    using String = Textura::StringT<char16_t>;

    const String& GetName() const { return m_pShared ? *m_pShared : m_Name; }
    // Exact comparison of the name.
    bool operator==(const Markwell::XMLView& name) const
    {
        const String& own = GetName();
        return std::u16string_view(own.c_str(), static_cast<std::size_t>(own.Length())) ==
               std::u16string_view(name.c_str(), static_cast<std::size_t>(name.Length()));
    }
    const Private::XMLDefElement* GetElement() const { return m_pElement; }
    // The parser's name object of the start tag (see platform::xml::Utf8Name), which its
    // end tag comes with too; null for a token opened otherwise.
    const void* GetStartName() const { return m_pStartName; }
    // True when the element's start made nothing for it.
    bool IsEmpty() const { return m_Held.IsEmpty(); }
    const XMLDefTokenObject& GetHeld() const { return m_Held; }

private:
    friend class XMLDefTokenStack;
    void Clear()
    {
        m_Held.object.Reset();
        m_Held.lent = nullptr;
        m_Held.unknown.Reset();
        m_Held.lentInterface = nullptr;
        m_Held.value.Reset();
        if (!m_pShared)
            m_Name = String();
    }

    const String* m_pShared = nullptr; // a known element's name; null: m_Name
    const void* m_pStartName = nullptr;
    String m_Name;
    const Private::XMLDefElement* m_pElement = nullptr;
    XMLDefTokenObject m_Held;
};

// The reader's open elements, the top last. A token is made in its place and ends
// there: neither its name nor its object moves in or out. The places stay made
// between elements (Count() of them are open): a token that ends is emptied where it
// stands, and the next element's token is made in its place again. Peek(0) is the top.
class XMLDefTokenStack
{
public:
    using String = Textura::StringT<char16_t>;

    // The place of the next token, made if need be: what the start of an element
    // makes goes there before its token is opened.
    XMLDefTokenObject& Next() { return Place_().m_Held; }
    // A token of a known element, named by its shared string, with what Next() holds.
    void Open(const String& sharedName, const Private::XMLDefElement* element, const void* startName)
    {
        XMLDefToken& token = Place_();
        token.m_pShared = &sharedName;
        token.m_pStartName = startName;
        token.m_pElement = element;
        ++m_nCount;
    }
    // A token of an ignored element, which keeps its own copy of the name.
    void OpenIgnored(const String& name)
    {
        XMLDefToken& token = Place_();
        token.m_pShared = nullptr;
        token.m_pStartName = nullptr;
        token.m_Name = name;
        token.m_pElement = nullptr;
        ++m_nCount;
    }
    // Empties the place of the next token (after a start that failed).
    void ClearNext() { Place_().Clear(); }
    // What the top token holds, for its element's start when the token stands first.
    XMLDefTokenObject& TopHeld() { return At_(0).m_Held; }
    // Takes the top token off the stack; it stays where it stood, for the end of its
    // element, until EndPopped empties it (no token is opened meanwhile).
    XMLDefToken& Pop()
    {
        if (m_nCount == 0) [[unlikely]]
            ErrEmpty_();
        return m_Entries[--m_nCount];
    }
    // Empties the token that Pop took off.
    void EndPopped() { m_Entries[m_nCount].Clear(); }
    // Takes the top token off and empties it.
    void Drop() { Pop().Clear(); }
    const XMLDefToken& Peek(int depth) const { return At_(depth); }
    XMLDefToken& Peek(int depth) { return At_(depth); }
    const Private::XMLDefElement* GetElement(int depth) const { return At_(depth).m_pElement; }
    int Count() const { return static_cast<int>(m_nCount); }
    bool IsEmpty() const { return m_nCount == 0; }
    // Removes every token; the storage stays.
    void Empty()
    {
        m_Entries.clear();
        m_nCount = 0;
    }

private:
    XMLDefToken& Place_()
    {
        if (m_nCount == m_Entries.size())
            m_Entries.emplace_back();
        return m_Entries[m_nCount];
    }
    XMLDefToken& At_(int depth)
    {
        if (static_cast<unsigned>(depth) >= m_nCount) [[unlikely]]
            ErrDepth_();
        return m_Entries[m_nCount - static_cast<std::size_t>(depth) - 1];
    }
    const XMLDefToken& At_(int depth) const { return const_cast<XMLDefTokenStack&>(*this).At_(depth); }
    [[noreturn]] static void ErrEmpty_();
    [[noreturn]] static void ErrDepth_();

    // m_nCount open tokens first; the places after them are empty.
    std::vector<XMLDefToken> m_Entries;
    std::size_t m_nCount = 0;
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
    // A start tag as the parser's bytes: how the front reader hands every one over.
    void StartElementBytes(const platform::xml::Utf8Name& name,
                           const platform::xml::Utf8Attributes& attributes);
    // The same for an end tag: one that comes with its start tag's name object closes the
    // top token without a comparison of names.
    void EndElementBytes(const platform::xml::Utf8Name& name);
    // Status 0, both stacks and every section's read state emptied.
    void Reset() override;

    // Where the start of the element being started puts what its token holds.
    XMLDefTokenObject& Starting_() { return *m_pStarting; }

    // The top-level field definitions that wait to enter their segment (see
    // Private::FieldDefQueue, which the segments' section fills).
    Private::FieldDefQueue& GetFieldDefQueue_() { return *m_pFieldDefQueue; }
    // Enters the waiting field definitions, in the order they came. The reader does so
    // before any element but a field definition and its display texts starts or ends,
    // and at the end of a read, also one that fails.
    void EnterQueuedFieldDefs_();

    // The entries the attribute names found in the running parse, for the start being
    // read when its names are the parser's, which stay for the parse; null for a start
    // tag made up for one call (DoStartElement), whose names the next may replace.
    Private::XMLDefAttributeMemo* GetAttributeMemo_()
    {
        return m_pStartName ? m_pAttributeMemo.get() : nullptr;
    }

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
    void StartElement_(const Private::XMLDefElement& element,
                       const platform::xml::Utf8Attributes& attributes);
    // `startName`: the name object the token keeps for its end tag, or null.
    void StartBytes_(const platform::xml::Utf8Name& name, const platform::xml::Utf8Attributes& attributes,
                     const void* startName);
    void StartRegistered_(const Private::XMLDefElement& element,
                          const platform::xml::Utf8Attributes& attributes);
    void StartUnknown_(const Markwell::XMLView& qName);
    void CheckPlace_(const Private::XMLDefElement& element, int parentDepth) const;
    void EndRegistered_(const Private::XMLDefElement& element);
    // The top token's end: moved out to the entry's end, if it has one, else ended on
    // the stack.
    void EndToken_(const Private::XMLDefElement* element);

    TokenStack m_TokenStack;
    XMLDefTokenObject* m_pStarting = nullptr; // set while an element's start runs
    const void* m_pStartName = nullptr;       // the parser's name of the start tag being read
    // The open elements inside an unknown element, the unknown element included.
    vosk::StackT<Markwell::XMLToken> m_IgnoredStack;
    DefinitionSetPtr m_pDef;
    DefinitionSetImpl* m_pDefImpl = nullptr; // m_pDef when it is the library's own class
    bool m_bDefThreadSafe = false;           // m_pDefImpl's, which it keeps from its start
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_ReadStates;
    std::unique_ptr<Private::FieldDefQueue> m_pFieldDefQueue;
    std::unique_ptr<Private::XMLDefAttributeMemo> m_pAttributeMemo; // emptied by Reset
    // Set while a field definition waits: the one test of every element's start and end.
    bool m_bFieldDefsWaiting = false;

    friend struct Private::FieldDefQueue;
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

    XMLDefReaderImpl& GetContentHandler() { return *m_pContentHandler; }

    // The parser's events, as its UTF-8 bytes (see Markwell::XMLReaderBase::ByteHooksOf):
    // outside a mask they go to the implementation with the names as the parser keeps
    // them; inside one the mask reader takes them in UTF-16.
    void HandleStartElement(const platform::xml::Utf8Name& name,
                            const platform::xml::Utf8Attributes& attributes);
    void HandleEndElement(const platform::xml::Utf8Name& name);
    void HandleEndElementWithText(std::string_view text, const platform::xml::Utf8Name& name);
    void HandleCharacters(std::string_view text);
    bool HandleElementWithText(const platform::xml::Utf8Name&, const platform::xml::Utf8Attributes&,
                               std::string_view)
    {
        return false;
    }
    // The elements that come as the parser meets them, with everything inside them,
    // where the others come in runs (see Markwell::XMLReaderBase::ByteEventsOf): a
    // mask, whose events go on to the mask reader, and an element whose entry reads
    // its text.
    bool TakesElementLive(const platform::xml::Utf8Name& name) const;
    // The tags of a run, which never stand in a mask: a mask and all inside it come live.
    void HandleRunStartElement(const platform::xml::Utf8Name& name,
                               const platform::xml::Utf8Attributes& attributes);
    void HandleRunEndElement(const platform::xml::Utf8Name& name);
    void EndOfRun() noexcept { DeliverTextAsNeeded_(); }

private:
    template <class Parse>
    bool Read_(const DefinitionSetPtr& set, const Parse& parse);
    bool MaskCurrent_() const;
    // Text reaches the reader only where it is read: inside a mask, or while the open
    // element's entry takes character data. Elsewhere (the layout of an indented file,
    // about half its pieces) the parser passes it over undecoded. Set after every start
    // and end tag, also one that raised: with errors kept the parse goes on.
    void DeliverTextAsNeeded_() noexcept;
    void StartMask_(const platform::xml::Utf8Name& name, const platform::xml::Utf8Attributes& attributes);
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
