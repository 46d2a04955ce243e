// The element and text events of the SAX reader as the parser's own UTF-8 bytes, for a
// handler that matches names and reads values without a UTF-16 copy of each.
//
// A handler of the reader (platform::xml::ISaxHandler) that also derives from
// Utf8Events receives its element and text events here, in place of the UTF-16 ones;
// everything else is as for any handler: the document events, the errors, the text
// delivery it asks for, Abort, Line and Column, the bound on entity expansion. The
// names come with their UTF-16 forms beside them (made once per name and parse), so
// that an error text can name an element without converting it.
#pragma once

#include "platform/xmlsax.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::xml {

// A name as written (prefix:local), its local part and its namespace, in UTF-8 and in
// UTF-16. The object stays as it is for the whole parse.
struct Utf8Name
{
    std::string_view qName, localName, uri;
    std::u16string_view qName16, localName16, uri16;
};

// The attributes of one start element, namespace declarations first as in Attributes.
// Valid during the StartElement call only; the values are the parser's bytes.
class Utf8Attributes
{
public:
    struct Item
    {
        const Utf8Name* name;
        std::string_view value;
    };

    Utf8Attributes() = default;
    Utf8Attributes(const Item* items, int count) : m_items(items), m_count(count) {}

    int Count() const { return m_count; }
    // An index outside 0 to Count() - 1 raises std::out_of_range.
    const Utf8Name& Name(int index) const { return *At(index).name; }
    std::string_view Value(int index) const { return At(index).value; }
    // The index of the attribute with this qualified name, or -1.
    int Find(std::string_view qName) const;

private:
    friend class SaxReader;
    const Item& At(int index) const
    {
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(m_count))
            OutOfRange(index);
        return m_items[static_cast<std::size_t>(index)];
    }
    [[noreturn]] void OutOfRange(int index) const;

    const Item* m_items = nullptr;
    int m_count = 0;
};

// Start and end tags that a handler of bytes keeps, to hand them to its own code later
// in one go (see Utf8Events::TagRun): each with its name, where the parser stood at it
// and its attributes, their values copied into the run's bytes. The blocks are made at
// the first tag kept and never moved, so that the items' views stay valid.
struct Utf8TagRun
{
    struct Tag
    {
        const Utf8Name* name;
        SaxReader::Place place;
        std::uint32_t firstItem;
        int count; // of its attributes; -1: an end tag
    };
    // About 180 KB a handler while it reads. Each run handed over costs the parser's code
    // and the handler's their place in the instruction cache again, a few hundred lines.
    static constexpr std::size_t kTags = 1024;
    static constexpr std::size_t kItems = 4096;
    static constexpr std::size_t kBytes = 65536;

    std::unique_ptr<Tag[]> tags;
    std::unique_ptr<Utf8Attributes::Item[]> items;
    std::unique_ptr<char[]> bytes;
    std::size_t tagCount = 0, itemCount = 0, byteCount = 0;
    // Open elements, of the events the parser delivered, and the depth of the element
    // that the handler takes as the parser meets it, with everything inside (0: none).
    int depth = 0, liveDepth = 0;
    bool open = false; // whether the handler keeps tags at all

    void Make()
    {
        tags = std::make_unique<Tag[]>(kTags);
        items = std::make_unique<Utf8Attributes::Item[]>(kItems);
        bytes = std::make_unique<char[]>(kBytes);
    }
    void Clear() { tagCount = itemCount = byteCount = 0; }
};

class Utf8Events
{
public:
    virtual void StartElement(const Utf8Name& name, const Utf8Attributes& attributes) = 0;
    virtual void EndElement(const Utf8Name& name) = 0;
    virtual void Characters(std::string_view text) = 0;
    // The joined text that an end tag follows, and that end tag (AllJoinedWithEnd).
    virtual void EndElementWithText(std::string_view text, const Utf8Name& name) = 0;

    // An element whose start tag was held back (HoldStartTags) and whose content is
    // text alone or nothing: its name, its attributes, all of its text joined (empty for
    // none). True when the handler took the element whole, as if it had seen its start,
    // text and end; false, having done nothing, to be handed the same as the events it
    // would have had without holding back, each where the parser stood when it met it.
    virtual bool ElementWithText(const Utf8Name& name, const Utf8Attributes& attributes,
                                 std::string_view text)
    {
        return false;
    }

    // Whether the reader holds each start tag back until the next tag, so that an
    // element of text alone comes as one ElementWithText event. An element that turns
    // out to have children, a start tag that declares namespaces, one met in the text
    // of an entity, an error and a parse with schemas let the events go as they came,
    // with the line and column each had; a handler sees no difference but in the
    // elements it takes whole. Asked at every start tag; it holds for a reader that
    // was made, or first parsed, after the handler allowed it (MayHoldStartTags).
    bool HoldsStartTags() const { return m_holdStartTags; }
    void HoldStartTags(bool hold) { m_holdStartTags = hold; }
    bool MayHoldStartTags() const { return m_mayHoldStartTags; }
    void AllowHoldingStartTags() { m_mayHoldStartTags = true; }

    // During StartElement and EndElement: where the parser stood at the tag, as
    // SaxReader::CurrentPlace answers then, for a handler that keeps the tag for later
    // without a call for it. Set by the reader before it hands over a tag.
    SaxReader::Place TagPlace() const
    {
        return {static_cast<int>(static_cast<std::uint32_t>(m_tagPlace)), static_cast<int>(m_tagPlace >> 32)};
    }
    void SetTagPlace(SaxReader::Place place)
    {
        m_tagPlace = static_cast<std::uint32_t>(place.line) |
                     static_cast<std::uint64_t>(static_cast<std::uint32_t>(place.column)) << 32;
    }

    // The run of a handler that keeps tags (null: none). A reader that was made, or first
    // parsed, after the handler set it adds a tag to it itself, without a StartElement or
    // EndElement call, where the handler would keep the tag just so: the run is open and
    // made, no element that the handler takes live is open, the handler takes no text and
    // may hold no start tag back (MayHoldStartTags and HoldsStartTags false), no text
    // waits to be delivered, the tag declares no namespace, and, for a start tag, the
    // handler keeps its name (KeepsTag). Where the run has no room left for the tag, its
    // attributes and their values, the reader hands the run over first (PlayTagRun). The
    // depth counts the tags added so. Every other tag comes by the calls, which add it to
    // the run or not as the handler decides.
    Utf8TagRun* TagRun() const { return m_tagRun; }
    void SetTagRun(Utf8TagRun* run) { m_tagRun = run; }
    // Whether the start tags of this name are kept (see TagRun) while no element taken
    // live is open; asked once per name object and parse, as a name's answer is the same
    // for the whole parse.
    virtual bool KeepsTag(const Utf8Name& name) { return false; }
    // The run handed over where it has no room for the next tag: the handler takes its
    // tags and empties it. False where that stopped the parse (the tag then never came);
    // a run left as it was has the tag come by the call.
    virtual bool PlayTagRun() { return true; }

protected:
    ~Utf8Events() = default;

private:
    Utf8TagRun* m_tagRun = nullptr;
    bool m_holdStartTags = false;
    bool m_mayHoldStartTags = false;
    // The line in the low half, the column in the high one: one word, stored and loaded
    // whole, as the handler reads it right after the reader wrote it (a store is
    // forwarded only to a load that it covers whole).
    std::uint64_t m_tagPlace = 0;
};

// The UTF-16 list of a start tag that came as bytes, for a handler of bytes that hands a
// stretch of its document to code that takes the UTF-16 events: the names' UTF-16 forms
// as they stand, each value widened once. Valid as long as the object and the
// StartElement call that `attributes` came with.
class WidenedAttributes
{
public:
    explicit WidenedAttributes(const Utf8Attributes& attributes);
    WidenedAttributes(const WidenedAttributes&) = delete;
    WidenedAttributes& operator=(const WidenedAttributes&) = delete;

    const Attributes& List() const { return m_list; }

private:
    Attributes m_list;
    std::u16string m_values;
};

// Widens valid UTF-8 (as the parser hands it over) into `out`, which has room for
// bytes.size() units; returns the units written. The same decoding as the UTF-16 events'.
std::size_t WidenUtf8(std::string_view bytes, char16_t* out);

} // namespace platform::xml
