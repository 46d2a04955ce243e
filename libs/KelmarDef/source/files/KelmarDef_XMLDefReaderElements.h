// What the sections of the definition reader plug into its frame: one table entry per
// element of the format, and the helpers every section uses for attributes, value
// forms and the objects that tokens carry.
//
// A section unit lists its elements in a constant array and registers it with one
// namespace-scope XMLDefElements constant; the frame finds an element by its
// qualified name (exact code units) and
//   1. checks its place: the root element needs an empty token stack, every other
//      element a non-empty one and, unless it may stand anywhere, an allowed parent
//      (a parent by name, or one whose entry takes display texts or list sources);
//   2. calls its start function, which reads the attributes, builds or finds the
//      object and puts what the element's token carries into the token's place
//      (TokenValue; nothing: the token stays empty);
//   3. pushes the token, at the end pops it and calls the end function with it.
// Entries marked registeredStart start the other way round: the token is pushed first
// and the checks come after it, so a failing element still has a token for its
// closing tag. Entries marked registeredEnd end (by the name of their end tag) without
// the check against the ignored-element stack.
//
// Display texts and list sources are set through their parent: "kx:DisplayLabel"
// under "kx:Tag" calls the tag entry's setDisplayLabel with the tag's token, and the
// parent decides its object and its default language. So are path-panel masks: the
// front reader hands a "kx:PathPanelMask" or "kx:Mask" below an entry with setMask to
// the mask reader, with the root name and segment the entry gives, and hands the
// complete mask to setMask.
#pragma once

#include <KelmarDef_FieldDef.h>
#include <KelmarDef_ListSources.h>
#include <KelmarDef_PathPanelMaskExpressions.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_XMLDefNames.h>
#include <KelmarDef_XMLDefReader.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <ZEPT_Value.h>
#include <markwell_xmlbytes.h>
#include <markwell_xmlcontenthandler.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmltoken.h>

#include <platform/typename.h>
#include <platform/xmlsaxutf8.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace KelmarDef {

class SegmentImpl;

namespace Private {

// A "kx:DisplayLabel", "kx:DisplayHint" or "kx:EmptyDisplay" as its parent receives
// it; without a readable "Language" the parent applies its default.
struct XMLDefDisplayText
{
    bool languageGiven = false;
    unsigned long language = 0;
    Textura::StringT<char16_t> value;        // empty: remove the language's entry
    Textura::StringT<char16_t> abbreviation; // only read under "kx:EnumItem"

    unsigned long LanguageOr(unsigned long fallback) const { return languageGiven ? language : fallback; }
};

// The attributes of a start tag as the parser holds them: names (with their UTF-16
// forms) and values in UTF-8, valid during the start call.
using XMLDefAttributeList = platform::xml::Utf8Attributes;

struct XMLDefElement
{
    using Start = XMLDefStarted (*)(XMLDefReaderImpl& reader, const XMLDefElement& element,
                                    const XMLDefAttributeList& attributes);
    using End = void (*)(XMLDefReaderImpl& reader, XMLDefToken& token);
    using Characters = void (*)(XMLDefReaderImpl& reader, XMLDefToken& token, const Markwell::XMLView& text);
    // The setter may take the texts out of `text`.
    using SetText = void (*)(XMLDefReaderImpl& reader, XMLDefToken& token, XMLDefDisplayText& text);
    using SetListSource = void (*)(XMLDefReaderImpl& reader, XMLDefToken& token, unsigned long language,
                                   const ListSourcePtr& source);
    using MaskSegment = Holdwell::CoPtrC<ISegment> (*)(XMLDefReaderImpl& reader, XMLDefToken& token);
    using SetMask = void (*)(XMLDefReaderImpl& reader, XMLDefToken& token, unsigned long language,
                             const PathPanelMask::ExpressionPtr& mask);

    // Where the element may stand.
    enum class Place
    {
        Root,               // only as the document's root
        Named,              // under one of `parents`
        Anywhere,           // under any element, not as the root
        LabelHolder,        // under an element whose entry has setDisplayLabel
        HintHolder,         // ... setDisplayHint
        EmptyDisplayHolder, // ... setEmptyDisplay
        ListSourceHolder,   // ... setListSource
    };

    const char16_t* name;
    Place place = Place::Named;
    // The parents the report names, in its order; the rest null.
    std::array<const char16_t*, 7> parents{};
    Start start = nullptr;           // null: a token without object
    End end = nullptr;               // null: nothing at the end
    Characters characters = nullptr; // null: character data is ignored
    SetText setDisplayLabel = nullptr;
    SetText setDisplayHint = nullptr;
    SetText setEmptyDisplay = nullptr;
    SetListSource setListSource = nullptr;
    // The root element of the masks below this element ("kx:PathPanelMask", "kx:Mask"),
    // the segment whose fields they name (null: none checked) and where they go.
    const char16_t* maskElement = nullptr;
    MaskSegment maskSegment = nullptr;
    SetMask setMask = nullptr;
    bool registeredStart = false;
    bool registeredEnd = false;
    // Its start and end leave the field definitions that wait to enter their segment
    // waiting (FieldDefQueue): they do not look at the segment's field definitions.
    bool keepsFieldDefsWaiting = false;
    // The element's name as the string every token of it shares, set once when the
    // section registers the element (the registry keeps the string).
    mutable const Textura::StringT<char16_t>* sharedName = nullptr;
};

// The top-level field definitions of the segment being read that wait to enter it, and
// what tells which may wait. Entering one in a row with the others, instead of between
// the parser's events, keeps the code of entering in the cache for the whole row. A field
// definition waits only where entering it later changes nothing that the read or the set
// shows meanwhile:
// - it gives no more than its tag, "MaxOccurs" and "DisplayType", at the top level of
//   its segment's "kx:FieldDefs";
// - it names a tag of the library's set exactly, and no two tags of the set have one ID
//   ignoring case (`twins`; a read clears the set first, so its tags are the ones the
//   read entered): a namesake in the segment, in any case, could only be a field
//   definition of that very tag;
// - no top-level field definition of the segment took that tag before it (`tags`).
// So a waiting one never meets a namesake when it enters: no report is left for later.
// The reader enters them before any other element starts or ends (the elements marked
// keepsFieldDefsWaiting aside) and at the end of a read.
struct FieldDefQueue
{
    // The pointers of one segment's tags, an open table that only grows.
    class Tags
    {
    public:
        // True when `tag` was not in yet.
        bool Insert(const void* tag);
        void Clear();

    private:
        void Grow();
        std::vector<const void*> m_Slots = std::vector<const void*>(256);
        std::size_t m_nCount = 0;
    };

    // Notes that a top-level field definition of `segment` takes `tag`: false when one
    // did before (the tags of another segment are forgotten first).
    bool TakeTag(const void* segment, const void* tag)
    {
        if (segment != tagsOf) {
            tags.Clear();
            tagsOf = segment;
        }
        return tags.Insert(tag);
    }
    // The field definition waits; `segment` holds the others that wait.
    void Wait(XMLDefReaderImpl& reader, SegmentImpl* segment, Holdwell::AutoPtr<FieldDef>&& field);

    Holdwell::CoPtr<ISegment> held; // the segment of the waiting ones, held while they wait
    SegmentImpl* segment = nullptr;
    std::vector<Holdwell::AutoPtr<FieldDef>> fields;
    // Waiting ones that failed to enter, kept for the tokens they are lent to.
    std::vector<Holdwell::AutoPtr<FieldDef>> parked;
    Tags tags;
    const void* tagsOf = nullptr; // the segment `tags` are of
    bool twins = false;           // two tags of the set have one ID ignoring case
};

// The registration of one section's elements, made once when the library loads.
class XMLDefElements
{
public:
    template <std::size_t N>
    explicit XMLDefElements(const XMLDefElement (&elements)[N])
    {
        for (const XMLDefElement& element : elements)
            Add(element);
    }

    // Null for a name that is no element of the format.
    static const XMLDefElement* Find(const Markwell::XMLView& qName);
    // The same for a name of the parser, found by its bytes (the format's names are
    // ASCII); a name of other characters is looked up by its UTF-16 form.
    static const XMLDefElement* Find(const platform::xml::Utf8Name& name);
    static std::vector<const XMLDefElement*> All();
    // The element's name as a string made once (a registered element), read from the
    // entry itself: no look-up for every element a file holds.
    static const Textura::StringT<char16_t>& Name(const XMLDefElement& element)
    {
        return *element.sharedName;
    }

private:
    static void Add(const XMLDefElement& element);
};

// The entries that the parser's attribute names found in the lasting lists
// (XMLDefAttributes::List), by the name object's address: within a parse the parser
// hands one object for every occurrence of a name, so a name is compared with a
// list's names by its text once per list and parse. A later parse may put another
// name at the same address, and a start tag made up for one call holds names that
// the next one's may replace: the reader empties the memo at the end of every parse
// and lends it only to a start tag with the parser's own names.
class XMLDefAttributeMemo
{
public:
    // An open table of name objects with their entries, at most half full, so that a
    // probe always ends at a free slot.
    class Table
    {
    public:
        // The entry `name` found, or -1 with `slot` the free slot that Add fills.
        int Find(const void* name, std::size_t& slot) const
        {
            for (slot = SlotOf(name); m_Names[slot]; slot = (slot + 1) % kSlots) {
                if (m_Names[slot] == name)
                    return m_Entries[slot];
            }
            return -1;
        }
        // Past the half, a name is found by its text every time.
        void Add(std::size_t slot, const void* name, std::size_t entry)
        {
            if (m_nUsed == kSlots / 2)
                return;
            m_Names[slot] = name;
            m_Entries[slot] = static_cast<std::uint8_t>(entry);
            ++m_nUsed;
        }
        void Clear()
        {
            m_nShape = 0;
            m_nShapeGiven = 0;
            if (m_nUsed == 0)
                return;
            m_Names.fill(nullptr);
            m_nUsed = 0;
        }

        // The elements read by one list mostly give the same names in the same order:
        // the last start tag's names and their entries, when it gave up to kShape
        // attributes, each of another entry, and all were listed. A start tag of just
        // these name objects in this order is taken without a probe for each (a start
        // tag of none needs no shape).
        static constexpr std::size_t kShape = 4;
        bool SameShape(const XMLDefAttributeList& attributes) const
        {
            const int count = attributes.Count();
            if (count != m_nShape)
                return false;
            for (int i = 0; i < count; ++i) {
                if (&attributes.Name(i) != m_ShapeNames[static_cast<std::size_t>(i)])
                    return false;
            }
            return true;
        }
        std::size_t ShapeEntry(int i) const { return m_ShapeEntries[static_cast<std::size_t>(i)]; }
        std::uint32_t ShapeGiven() const { return m_nShapeGiven; }
        void SetShape(const void* const* names, const std::uint8_t* entries, int count, std::uint32_t given)
        {
            std::copy(names, names + count, m_ShapeNames.begin());
            std::copy(entries, entries + count, m_ShapeEntries.begin());
            m_nShape = count;
            m_nShapeGiven = given;
        }

    private:
        static constexpr std::size_t kSlots = 64;
        // The parser's name objects lie a few hundred bytes apart: the product's high
        // bits spread them, where the low bits of the address would share slots.
        static std::size_t SlotOf(const void* name)
        {
            return static_cast<std::size_t>(
                (reinterpret_cast<std::uintptr_t>(name) * std::uint64_t{0x9E3779B97F4A7C15}) >> 58);
        }

        std::array<const void*, kSlots> m_Names{};
        std::array<std::uint8_t, kSlots> m_Entries{};
        std::size_t m_nUsed = 0;
        std::array<const void*, kShape> m_ShapeNames{};
        std::array<std::uint8_t, kShape> m_ShapeEntries{};
        int m_nShape = 0; // 0: no shape (or one of no attributes, which needs none)
        std::uint32_t m_nShapeGiven = 0;
    };

    // The lists numbered past these search by the text every time.
    static constexpr std::size_t kLists = 8;

    // Null for a list without a table.
    Table* Of(std::size_t list) { return list < kLists ? &m_Tables[list] : nullptr; }
    void Clear()
    {
        for (Table& table : m_Tables)
            table.Clear();
    }

private:
    std::array<Table, kLists> m_Tables;
};

// The attributes of one element: views of the parser's UTF-8 values, each converted
// only when a section asks for it, and then straight into what the section wants (a
// number read from the bytes, a string widened once). A value that is empty counts as
// absent. Names compare exactly.
class XMLDefAttributes
{
    // The entries in the order of the names, as many as a section lists.
    static constexpr std::size_t kNames = 32;
    // The sections ask with the very literals they listed: for a longer list the
    // entries are found by the literal's address in a small open table of entry
    // numbers (0: free slot).
    static constexpr std::size_t kLinear = 8;
    static constexpr std::size_t kSlots = 64;
    using Slots = std::array<std::uint8_t, kSlots>;

public:
    using String = Textura::StringT<char16_t>;

    // A list of names that outlives every object reading by it (a constant of the
    // section that reads a common element): the names are read where they lie, and the
    // table of a longer list is laid out once, when the list is made, not for every
    // element.
    class List
    {
    public:
        template <std::size_t N>
        explicit List(const char16_t* const (&names)[N]) : List(names, N)
        {
            static_assert(N <= kNames, "attribute list longer than the reader keeps");
        }

    private:
        friend class XMLDefAttributes;
        List(const char16_t* const* names, std::size_t count);

        const char16_t* const* m_pNames;
        std::size_t m_nCount;
        std::size_t m_nMemo; // the list's table in a reader's XMLDefAttributeMemo
        Slots m_Slots{};
        // The names' lengths: a parser's name is compared only with the names of its
        // length, as blocks of units.
        std::array<std::uint8_t, kNames> m_Lengths{};
    };

    // Every attribute must be one of `known`, else the unrecognized-attribute error.
    XMLDefAttributes(const char16_t* element, const XMLDefAttributeList& attributes,
                     std::initializer_list<const char16_t*> known);
    // The entries are looked up in the reader's memo of the running parse first.
    XMLDefAttributes(const char16_t* element, const XMLDefAttributeList& attributes, const List& known,
                     XMLDefReaderImpl& reader);
    // Takes the attributes among `wanted` and ignores the others.
    static XMLDefAttributes Lenient(const char16_t* element, const XMLDefAttributeList& attributes,
                                    std::initializer_list<const char16_t*> wanted);
    XMLDefAttributes(const XMLDefAttributes& other);
    XMLDefAttributes& operator=(const XMLDefAttributes&) = delete;
    ~XMLDefAttributes() = default;

    bool Has(const char16_t* name) const { return !Bytes(name).empty(); }
    // Empty when absent.
    String Get(const char16_t* name) const;
    // The same in UTF-16, widened into this object's room: valid as long as the object
    // (which lives for the start-element call).
    Markwell::XMLView Text(const char16_t* name) const { return Widened_(Bytes(name)); }
    // The value as the parser's bytes; empty when absent.
    std::string_view Bytes(const char16_t* name) const
    {
        const std::size_t i = IndexOf(name);
        return m_nGiven >> i & 1u ? TextAt(i) : std::string_view();
    }
    // The missing-attribute error when absent.
    String Required(const char16_t* name) const;
    // Read as an integer with automatic radix; the fallback when absent or unreadable.
    unsigned long Language(const char16_t* name, unsigned long fallback) const;
    bool ReadLanguage(const char16_t* name, unsigned long& out) const;
    // False when absent; the invalid-value error for a text that is no boolean.
    bool Bool(const char16_t* name, bool& out) const;
    // False when absent; the invalid-value error for a text that does not read.
    bool Int(const char16_t* name, int& out) const;
    // False when absent; the invalid-value error for a text that is no member name.
    template <class E>
    bool Enum(const char16_t* name, E& out) const;

    // "AllowEditing" of tags and field definitions, when present: a boolean, or
    // "GROUPS(" a list of group names ")", the prefix in any case (the seventh and the
    // last character are taken for the parentheses unread); the invalid-value error
    // for anything else, an empty list included.
    template <class Target>
    void AllowEditing(Target& target) const;
    // What tags and field definitions share of how a value is shown and edited:
    // "DisplayType" (undefined when absent), "ComboBoxStyle" when present,
    // "AllowEditing", and "ReadOnly", which may not come with "AllowEditing".
    template <class Target>
    void Editing(Target& target) const;
    // Its first part alone, "DisplayType": all of it for an element that gives none of
    // the others.
    template <class Target>
    void DisplayType(Target& target) const;

    [[noreturn]] void ErrInvalidValue(const char16_t* name) const;
    const char16_t* GetElement() const { return m_Element; }
    // How many of the listed attributes the element gives (counted as they are taken,
    // not by a population count, which without the instruction is a library call).
    int GivenCount() const { return m_nGivenCount; }

private:
    XMLDefAttributes(const char16_t* element, std::initializer_list<const char16_t*> names);
    // Takes each given attribute into its entry, found in `memo` (if any) by the name
    // object or else by the name's text; the unrecognized-attribute error for one not
    // listed. The start tag's shape is noted in `memo` for the next one.
    [[gnu::noinline]] void Take(const XMLDefAttributeList& attributes,
                                XMLDefAttributeMemo::Table* memo = nullptr);
    std::size_t EntryOf_(std::u16string_view name) const;
    // The UTF-16 form of `bytes` in this object's room.
    Markwell::XMLView Widened_(std::string_view bytes) const;
    // etAllow or etForbid for a boolean; etGroupsAllowedToEdit with `groups` filled.
    AllowEditingTypeEnum ReadAllowEditing(vosk::ArrayT<String>& groups) const;

    const char16_t* m_Element;
    // By the literal's address; a name spelled anew by its text. The entry's index,
    // or -1.
    int Find(const char16_t* name) const
    {
        if (m_pSlots) {
            for (std::size_t slot = SlotOf(name);; slot = (slot + 1) % kSlots) {
                const std::uint8_t index = m_pSlots[slot];
                if (index == 0)
                    break;
                if (m_pNames[index - 1u] == name)
                    return index - 1;
            }
        } else {
            for (std::size_t e = 0; e < m_nCount; ++e) {
                if (m_pNames[e] == name)
                    return static_cast<int>(e);
            }
        }
        return FindByText_(name);
    }
    int FindByText_(const char16_t* name) const;
    // Raises the assertion for a name the section did not list.
    std::size_t IndexOf(const char16_t* name) const
    {
        const int index = Find(name);
        if (index < 0) [[unlikely]]
            ErrNotListed_();
        return static_cast<std::size_t>(index);
    }
    [[noreturn]] static void ErrNotListed_();
    // The table of a list given for this object alone, in m_Slots.
    void SetUpSlots();
    static void LayOutSlots(const char16_t* const* names, std::size_t count, Slots& slots);
    static std::size_t SlotOf(const char16_t* name)
    {
        return (reinterpret_cast<std::uintptr_t>(name) >> 1) % kSlots;
    }

    // Only the names are written for every element; the text of an entry is there
    // only when its bit in m_nGiven is set. A string is made from the text for each
    // call that asks for one (the sections ask once per attribute).
    const std::string_view& TextAt(std::size_t i) const
    {
        return *std::launder(reinterpret_cast<const std::string_view*>(m_Texts) + i);
    }
    void SetText(std::size_t i, std::string_view text)
    {
        if (m_nGiven >> i & 1u) {
            *std::launder(reinterpret_cast<std::string_view*>(m_Texts) + i) = text;
            return;
        }
        new (reinterpret_cast<std::string_view*>(m_Texts) + i) std::string_view(text);
        m_nGiven |= std::uint32_t{1} << i;
        ++m_nGivenCount;
    }
    static_assert(std::is_trivially_copyable_v<std::string_view> &&
                  std::is_trivially_destructible_v<std::string_view>);

    std::size_t m_nCount = 0;
    std::uint32_t m_nGiven = 0;
    int m_nGivenCount = 0;                    // the bits set in m_nGiven
    const char16_t* m_Names[kNames];          // a list given for this object alone, copied
    const char16_t* const* m_pNames;          // m_Names, or a list that outlives the object
    const std::uint8_t* m_pSlots = nullptr;   // m_Slots or the lasting list's; null: linear
    const std::uint8_t* m_pLengths = nullptr; // the lasting list's; null: compared unit by unit
    alignas(std::string_view) unsigned char m_Texts[kNames * sizeof(std::string_view)];
    Slots m_Slots; // laid out only for a longer list given for this object alone
    // The UTF-16 forms that Text made: short ones in place, a longer one in a block of
    // its own. Not copied with the object.
    static constexpr std::size_t kWideRoom = 128;
    mutable std::size_t m_nWideUsed = 0;
    mutable char16_t m_Wide[kWideRoom];
    mutable std::vector<std::unique_ptr<char16_t[]>> m_WideBlocks;
};

// The parser's UTF-8 bytes as a string, widened once into its own block.
using Markwell::WidenedString;
// The index of the attribute of this qualified name, or -1.
int FindAttribute(const XMLDefAttributeList& attributes, std::u16string_view qName);

// The text after simple case folding: the sections compare the enumeration words they
// take in any case ordinally with it.
std::u16string Folded(const Textura::LightStringT<char16_t>& text);

// Whether n bytes at a and b are the same. Every start tag's name is checked so: the
// format's names are short, and one of 4 to 16 bytes is compared as two words each side
// that may overlap, without a library call.
template <class Word>
inline bool SameEnds(const char* a, const char* b, std::size_t n)
{
    Word a0, b0, a1, b1;
    std::memcpy(&a0, a, sizeof a0);
    std::memcpy(&b0, b, sizeof b0);
    std::memcpy(&a1, a + n - sizeof a1, sizeof a1);
    std::memcpy(&b1, b + n - sizeof b1, sizeof b1);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}
inline bool SameBytes(const char* a, const char* b, std::size_t n)
{
    if (n >= 8 && n <= 16)
        return SameEnds<std::uint64_t>(a, b, n);
    if (n >= 4 && n < 8)
        return SameEnds<std::uint32_t>(a, b, n);
    return std::memcmp(a, b, n) == 0;
}

// The boolean and integer readers of the format (Textura's, from the first non-blank).
bool ReadXMLBool(const Textura::LightStringT<char16_t>& text, bool& out);
bool ReadXMLInt(const Textura::LightStringT<char16_t>& text, int& out);
// The integer reader on the parser's bytes: what ReadXMLInt reads of their UTF-16 form.
bool ReadXMLInt(std::string_view bytes, int& out);

// ---- the objects of tokens ----------------------------------------------------------

// What an element's start puts into its token goes there directly (the token stands,
// or its place is made, before the start runs): the object by a reference of its own,
// taken in its place; an interface moves in with the reference it has.
XMLDefStarted TokenValueOf(XMLDefReaderImpl& reader, Holdwell::RefObjectBase* object);
XMLDefStarted TokenValueOf(XMLDefReaderImpl& reader, Holdwell::CoPtr<IUnknown>&& object);
// The object lent to the token (see XMLDefTokenObject::lent, lentInterface).
XMLDefStarted TokenLent(XMLDefReaderImpl& reader, Holdwell::RefObjectBase* object);
XMLDefStarted TokenLent(XMLDefReaderImpl& reader, IUnknown* object);
XMLDefStarted TokenValueOf(XMLDefReaderImpl& reader, const Textura::StringT<char16_t>& text);

template <class T>
XMLDefStarted TokenValue(XMLDefReaderImpl& reader, const Holdwell::AutoPtr<T>& object)
{
    return TokenValueOf(reader, static_cast<Holdwell::RefObjectBase*>(object.Get()));
}
template <class I>
XMLDefStarted TokenValue(XMLDefReaderImpl& reader, const Holdwell::CoPtr<I>& object)
{
    return TokenValueOf(reader, Holdwell::CoPtr<IUnknown>(
                                    object.Get() ? static_cast<IUnknown*>(object.Get()) : nullptr, true));
}
// The same with the caller's reference, which the token takes over.
template <class I>
XMLDefStarted TokenValue(XMLDefReaderImpl& reader, Holdwell::CoPtr<I>&& object)
{
    I* const held = object.Detach();
    return TokenValueOf(reader, Holdwell::CoPtr<IUnknown>(held ? static_cast<IUnknown*>(held) : nullptr));
}

Holdwell::AutoPtr<Holdwell::RefObjectBase> TokenObject_(const XMLDefToken& token);
// The object of a token the reader made, without taking a reference (the token holds
// one while it stands on the stack); null for any other token.
Holdwell::RefObjectBase* HeldObject_(const XMLDefToken& token);
Holdwell::CoPtr<IUnknown> TokenInterface_(const XMLDefToken& token);
// The interface object a token the reader made holds, without taking a reference (the
// token, or what lent it the object, holds one while it stands on the stack); null for
// any other token.
IUnknown* HeldInterface_(const XMLDefToken& token);
[[noreturn]] void ErrTokenType_(const std::string& target, const XMLDefToken& token);

// The object a token carries, as the type the caller expects: an empty token raises
// ZEPT's null-variant error, an object of another type its conversion error.
// The T inside an object reached through one of its bases: the place of T in the
// whole object (which the base's offset to the top tells without a search) never
// changes for one dynamic class, so the last class cast and that place are
// remembered, and only another class goes through dynamic_cast. The place is taken
// from the whole object, not from the base: an object with several subobjects of the
// base's class (interfaces that each derive IUnknown) finds T from any of them.
template <class T, class Base>
T* DownCast_(Base* base)
{
    if (!base)
        return nullptr;
    struct Last // one thread-local object: one look-up of the thread's storage
    {
        const std::type_info* dynamicClass = nullptr;
        std::ptrdiff_t offset = 0;
    };
    [[gnu::tls_model("initial-exec")]] constinit thread_local Last last;
    const std::type_info& dynamicClass = typeid(*base);
    char* const whole = static_cast<char*>(dynamic_cast<void*>(base));
    Last& seen = last;
    if (seen.dynamicClass == &dynamicClass)
        return reinterpret_cast<T*>(whole + seen.offset);
    T* object = dynamic_cast<T*>(base);
    if (object)
        seen = {&dynamicClass, reinterpret_cast<char*>(object) - whole};
    return object;
}

template <class T>
Holdwell::AutoPtr<T> TokenObject(const XMLDefToken& token)
{
    const Holdwell::AutoPtr<Holdwell::RefObjectBase> base = TokenObject_(token);
    T* object = DownCast_<T>(base.Get());
    if (!object)
        ErrTokenType_(platform::TypeName<Holdwell::AutoPtr<T>>(), token);
    Holdwell::AutoPtr<T> result;
    result.Attach(object, true);
    return result;
}
// The object a token the reader made holds is asked for the interface as it stands
// (the token holds it meanwhile): only the answer is counted.
template <class I>
Holdwell::CoPtr<I> TokenInterface(const XMLDefToken& token)
{
    IUnknown* unknown = HeldInterface_(token);
    Holdwell::CoPtr<IUnknown> converted;
    if (!unknown) {
        converted = TokenInterface_(token);
        unknown = converted.Get();
    }
    void* object = nullptr;
    if (unknown->QueryInterface(uuidT<I>::uuid(), &object) != S_OK || !object)
        ErrTokenType_(platform::TypeName<Holdwell::CoPtr<I>>(), token);
    return Holdwell::CoPtr<I>(static_cast<I*>(object));
}
Textura::StringT<char16_t> TokenText(const XMLDefToken& token);

// The token `depth` places below the top of the stack, which the parent checks have
// made an element of the name; a stack that is not so all the same fails the
// assertion `text`.
const XMLDefToken& TokenAt(const XMLDefReaderImpl& reader, int depth, const char16_t* name, const char* text,
                           int line);

// ---- enumeration attributes -----------------------------------------------------------

template <class Target>
void XMLDefAttributes::AllowEditing(Target& target) const
{
    if (!Has(u"AllowEditing"))
        return;
    vosk::ArrayT<String> groups;
    const AllowEditingTypeEnum rule = ReadAllowEditing(groups);
    if (rule == etGroupsAllowedToEdit)
        target.SetGroupsAllowedToEdit(vosk::IteratorT_<String>(vosk::ArrayIteratorT<String>(&groups)));
    else
        target.SetAllowEditing(rule);
}

template <class Target>
void XMLDefAttributes::DisplayType(Target& target) const
{
    DisplayTypeEnum display = dtUndefined;
    Enum(u"DisplayType", display);
    target.SetDisplayType(display);
}

template <class Target>
void XMLDefAttributes::Editing(Target& target) const
{
    DisplayType(target);
    ComboBoxStyleEnum style = stDropDownList;
    if (Enum(u"ComboBoxStyle", style))
        target.SetComboBoxStyle(style);
    AllowEditing(target);
    if (Has(u"ReadOnly")) {
        if (Has(u"AllowEditing"))
            Markwell::ErrInvalidAttributes(m_Element, u"AllowEditing", u"ReadOnly");
        bool readOnly = false;
        Bool(u"ReadOnly", readOnly);
        target.SetAllowEditing(readOnly ? etForbid : etAllow);
    }
}

template <class E>
bool XMLDefAttributes::Enum(const char16_t* name, E& out) const
{
    const Markwell::XMLView text = Text(name);
    if (text.IsEmpty())
        return false;
    if (!XMLStringWToEnum(Textura::LightStringT<char16_t>(text.c_str(), text.Length()), out))
        ErrInvalidValue(name);
    return true;
}

} // namespace Private
} // namespace KelmarDef
