// What the two XML encodings of dynamic requests share: the kinds of property values
// they tell apart, the writer that keeps every written document readable, and the
// readers of the value texts.
#pragma once

#include <Askwell_HexText.h>
#include <Askwell_RequestInterfaces.h>
#include <Chronel_DateTime.h>
#include <Chronel_XMLDateTime.h>
#include <Faulter_Errors.h>
#include <Holdwell_RefObject.h>
#include <Textura_NumberText.h>
#include <ZEPT_CreateValue.h>
#include <ZEPT_Properties.h>
#include <ZEPT_Value.h>
#include <markwell_xmlbytes.h>
#include <markwell_xmlcontenthandler.h>
#include <platform/xmlsaxutf8.h>
#include <vosk_XMLWriteStream.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace Askwell {
namespace RequestXML {

using QueryValue = ZEPT::Value<Holdwell::RefPtr<ZEPT::IValue>>;

// What a property value is written as. The array flag wins over the category; an
// interface is tried as a data set, a string set, a property set and a hexadecimal
// text, in this order.
struct ValueKind
{
    enum KindEnum
    {
        kNull,       // no value: left out or marked null
        kScalar,     // category 1 to 5: `category` tells which
        kBytes,      // the array flag
        kDataset,    // `dataset`
        kStringset,  // `strings`
        kProperties, // `properties`
        kHexText,    // `hexText`: written as the String value of its text
        kInterface,  // an interface that is none of the four
        kOther,      // any other category: written as its text
    };

    explicit ValueKind(const QueryValue& value);

    KindEnum kind = kNull;
    int category = ZEPT::vcNone;
    Holdwell::CoPtr<IDataset> dataset;
    Holdwell::CoPtr<IStringset> strings;
    Holdwell::CoPtr<ZEPT::IProperties> properties;
    Holdwell::CoPtr<IHexText> hexText;
};

// An XML write stream that refuses what no reader could read back: element names that
// are no XML names (the SOAP encoding names elements after properties, whose names
// may come from SQL columns such as "COUNT(*)") and documents deeper than the
// platform's XML reader accepts (a property set may hold itself). Both raise before
// anything of the element is written; the caller discards the unfinished text.
class Writer
{
public:
    static constexpr int kMaxDepth = 256;

    explicit Writer(Holdwell::CoPtr<vosk::IXMLWriteStream> stream) : m_pStream(std::move(stream)) {}

    void StartDocument() { m_pStream->StartDocument(); }
    // `property` names the property the element stands for, in the error.
    void Open(const Textura::LightStringT<char16_t>& name, const Textura::LightStringT<char16_t>& property);
    // Checks `name` as an XML name (without prefix) first.
    void OpenNamed(const Textura::LightStringT<char16_t>& name,
                   const Textura::LightStringT<char16_t>& property);
    void Attribute(const Textura::LightStringT<char16_t>& name, const Textura::LightStringT<char16_t>& value)
    {
        m_pStream->WriteAttribute(name, value);
    }
    void LaidOutAttribute(const Textura::LightStringT<char16_t>& name, const vosk::IXMLAttributeLayout& value)
    {
        m_pStream->WriteLaidOutAttribute(name, value);
    }
    void Text(const Textura::LightStringT<char16_t>& text) { m_pStream->WriteText(text); }
    void Close()
    {
        m_pStream->CloseElement();
        --m_nDepth;
    }

private:
    Holdwell::CoPtr<vosk::IXMLWriteStream> m_pStream;
    int m_nDepth = 0;
};

// An XML 1.0 name without a colon (NCName): what may stand as an element name that no
// namespace declaration binds.
bool IsXMLName(const Textura::LightStringT<char16_t>& name);

// The value texts, read as the writers write them. Each returns false where the text
// does not read, leaving `value` as it was.
//
// A text that is only a decimal number (a minus sign, then "0" or up to 18 digits
// without a leading zero), as the writers write integers: there is no radix prefix
// or suffix to look for, and the number cannot overflow.
template <class Char>
[[gnu::always_inline]] inline bool ReadPlainDecimal(const Char* p, const Char* end, long long& number)
{
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    if (p == end || end - p > 18 || (*p == '0' && end - p > 1))
        return false;
    long long magnitude = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        magnitude = magnitude * 10 + (*p - '0');
    }
    number = negative ? -magnitude : magnitude;
    return true;
}
[[gnu::always_inline]] inline bool ReadPlainDecimal(const Textura::LightStringT<char16_t>& text,
                                                    long long& number)
{
    return ReadPlainDecimal(text.c_str(), text.c_str() + text.Length(), number);
}
// Any other text, out of line: an integer from its start (blanks, a minus sign and a
// radix prefix allowed, what follows ignored).
bool ReadAnyInteger(const Textura::LightStringT<char16_t>& text, long long& number);

// An integer from the start of the text as ReadAnyInteger reads it: an int where it
// fits, else a 64-bit integer. Inline for the plain decimals a reader meets in every
// row.
inline void SetInteger(long long number, QueryValue& value)
{
    if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
        value = QueryValue(static_cast<int>(number));
    else
        value = QueryValue(number);
}
[[gnu::always_inline]] inline bool ReadInteger(const Textura::LightStringT<char16_t>& text, QueryValue& value)
{
    long long number = 0;
    if (!ReadPlainDecimal(text, number) && !ReadAnyInteger(text, number))
        return false;
    SetInteger(number, value);
    return true;
}
// Inline, as every row has its numbers and date-times.
inline bool ReadFloat(const Textura::LightStringT<char16_t>& text, QueryValue& value)
{
    Textura::StringIteratorT<char16_t> reader(text.c_str(), text.Length());
    double number = 0;
    if (!reader._GetFloat(number))
        return false;
    value = QueryValue(number);
    return true;
}
bool ReadBool(const Textura::LightStringT<char16_t>& text, QueryValue& value);
// The user's locale, then the German form and ISO 8601 (Chronel::ParseXMLDateTime),
// so that machines with different locales agree.
inline bool ReadDateTime(const Textura::LightStringT<char16_t>& text, QueryValue& value)
{
    Chronel::DateTime moment;
    if (Chronel::ParseXMLDateTime(text, moment) != Chronel::DateTime::srOK)
        return false;
    value = QueryValue(moment);
    return true;
}

// ---- the parser's bytes ----
//
// The readers take the parser's UTF-8 bytes (platform::xml::Utf8Events); a value is
// widened where it becomes text, and where a number, date-time or byte text is read by
// the UTF-16 readers above, so that both give the same values and the same errors.

// Whether the bytes are ASCII alone, eight at a time: a text of them reads as its
// UTF-16 text with the readers of Textura's narrow texts. The bytes left over after the
// words are the last word's, which may overlap those before, or two halves of one (the
// numbers and date-times of rows are a few words long), in place of a loop over them.
inline bool IsAscii(std::string_view bytes)
{
    const char* p = bytes.data();
    const std::size_t n = bytes.size();
    const auto word = [](const char* at) {
        std::uint64_t x;
        std::memcpy(&x, at, sizeof x);
        return x;
    };
    const auto half = [](const char* at) {
        std::uint32_t x;
        std::memcpy(&x, at, sizeof x);
        return x;
    };
    std::uint64_t any = 0;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 <= n; i += 8)
            any |= word(p + i);
        any |= word(p + n - 8);
    } else if (n >= 4) {
        any = half(p) | half(p + n - 4);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            any |= static_cast<unsigned char>(p[i]);
    }
    return (any & 0x8080808080808080ull) == 0;
}

// A float and a date-time from a text of ASCII alone (IsAscii), which reads as its UTF-16
// text with the readers of Textura's and Chronel's narrow texts: for a reader that asked
// once for all of a value's kinds.
inline bool ReadAsciiFloat(std::string_view ascii, QueryValue& value)
{
    Textura::StringIteratorT<char> reader(ascii.data(), static_cast<int>(ascii.size()));
    double number = 0;
    if (!reader._GetFloat(number))
        return false;
    value = QueryValue(number);
    return true;
}
inline bool ReadAsciiDateTime(std::string_view ascii, QueryValue& value)
{
    Chronel::DateTime moment;
    if (Chronel::ParseXMLDateTime(Textura::LightStringT<char>(ascii.data(), static_cast<int>(ascii.size())),
                                  moment) != Chronel::DateTime::srOK)
        return false;
    value = QueryValue(moment);
    return true;
}

// A float and a date-time as the UTF-16 readers read their text: an ASCII text from the
// bytes, any other widened.
inline bool ReadFloat(std::string_view bytes, QueryValue& value)
{
    if (!IsAscii(bytes)) [[unlikely]]
        return ReadFloat(Markwell::WideText(bytes).View(), value);
    return ReadAsciiFloat(bytes, value);
}
inline bool ReadDateTime(std::string_view bytes, QueryValue& value)
{
    if (!IsAscii(bytes)) [[unlikely]]
        return ReadDateTime(Markwell::WideText(bytes).View(), value);
    return ReadAsciiDateTime(bytes, value);
}

// An integer as ReadInteger reads its text: the plain decimals of every row from the
// bytes, any other text widened.
[[gnu::always_inline]] inline bool ReadInteger(std::string_view bytes, QueryValue& value)
{
    long long number = 0;
    if (!ReadPlainDecimal(bytes.data(), bytes.data() + bytes.size(), number) &&
        !ReadAnyInteger(Markwell::WideText(bytes).View(), number))
        return false;
    SetInteger(number, value);
    return true;
}

// Whether the bytes are `expected`, a constant whose length is known.
template <std::size_t N>
[[gnu::always_inline]] inline bool Is(std::string_view bytes, const char (&expected)[N])
{
    return bytes.size() == N - 1 && std::memcmp(bytes.data(), expected, N - 1) == 0;
}

// The values of three attributes of an element, by name (empty views for those absent,
// the first of a name winning), in one walk over its attributes. The views are valid
// during the element's start event. Inline in the readers' start events: a template of
// the library's own is otherwise called through the offset table.
template <std::size_t A, std::size_t B, std::size_t C>
[[gnu::always_inline]] inline void FindAttributes(const platform::xml::Utf8Attributes& attributes,
                                                  const char (&nameA)[A], std::string_view& valueA,
                                                  const char (&nameB)[B], std::string_view& valueB,
                                                  const char (&nameC)[C], std::string_view& valueC)
{
    for (int i = attributes.Count() - 1; i >= 0; --i) {
        const std::string_view name = attributes.Name(i).qName;
        if (Is(name, nameA))
            valueA = attributes.Value(i);
        else if (Is(name, nameB))
            valueB = attributes.Value(i);
        else if (Is(name, nameC))
            valueC = attributes.Value(i);
    }
}

// The value of the attribute `name`, empty when it is absent.
inline std::string_view AttributeBytes(const platform::xml::Utf8Attributes& attributes, std::string_view name)
{
    const int i = attributes.Find(name);
    return i < 0 ? std::string_view() : attributes.Value(i);
}

// Whether `n` code units (UTF-16 units or bytes) at `a` and `b` are equal. The names
// and type names compared are a few units long: from a word's units on (four UTF-16
// units, eight bytes), the first word and the last (which may overlap) are compared,
// and longer ones a word at a time before that, in place of a call of memcmp; shorter
// ones the same way by half words. Inline wherever it is asked, which the compiler
// otherwise decides differently from one build to the next.
template <class Unit>
[[gnu::always_inline]] inline bool SameUnits(const Unit* a, const Unit* b, std::size_t n)
{
    constexpr std::size_t per = sizeof(std::uint64_t) / sizeof(Unit); // units to a word
    const auto word = [](const Unit* p) {
        std::uint64_t x;
        std::memcpy(&x, p, sizeof x);
        return x;
    };
    if (n < per) {
        // From half a word on, the first half word and the last.
        constexpr std::size_t half = per / 2;
        const auto halfWord = [](const Unit* p) {
            std::uint32_t x;
            std::memcpy(&x, p, sizeof x);
            return x;
        };
        if (n >= half)
            return halfWord(a) == halfWord(b) && halfWord(a + n - half) == halfWord(b + n - half);
        for (std::size_t i = 0; i < n; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    for (; n > 2 * per; a += per, b += per, n -= per)
        if (word(a) != word(b))
            return false;
    return word(a) == word(b) && word(a + n - per) == word(b + n - per);
}

// Whether a name or text read equals `expected`, by code units.
inline bool Is(const Textura::LightStringT<char16_t>& text, const Textura::LightStringT<char16_t>& expected)
{
    return text.Length() == expected.Length() && SameUnits(text.c_str(), expected.c_str(), text.Length());
}
// The same for a name constant, whose length is known without counting: the readers
// ask this several times per element.
template <std::size_t N>
bool Is(const Textura::LightStringT<char16_t>& text, const char16_t (&expected)[N])
{
    return Is(text, Textura::LightStringT<char16_t>(expected, static_cast<int>(N - 1)));
}

// A name whose copies are handed out by the thousand, the property name of every row
// of a data set: the shares of its block are taken kShares at a time (one atomic step
// where a copy each would take one per row), and those not handed out are given back
// when the name changes or goes.
class SharedName
{
public:
    SharedName() = default;
    SharedName(const SharedName&) = delete;
    SharedName& operator=(const SharedName&) = delete;
    ~SharedName() { Drop(); }

    const Textura::StringT<char16_t>& Text() const { return m_Text; }
    // The name becomes `text`, the shares in stock given back first.
    void Set(Textura::StringT<char16_t> text)
    {
        Drop();
        m_Text = std::move(text);
    }
    // The text, valid while the name stands, with one share of its block taken for the
    // caller to hand on (ZEPT::IEditProperties::SetPropertySharedName).
    [[gnu::always_inline]] const Textura::StringT<char16_t>& Share()
    {
        if (m_nShares == 0) [[unlikely]]
            Restock();
        --m_nShares;
        return m_Text;
    }
    // Exchanges texts and stocks with `other`.
    void Swap(SharedName& other) noexcept
    {
        m_Text.Swap(other.m_Text);
        std::swap(m_nShares, other.m_nShares);
    }
    // Gives back the shares not handed out.
    void Drop() noexcept
    {
        m_Text.ReleaseShares(m_nShares);
        m_nShares = 0;
    }

private:
    static constexpr int kShares = 64;

    [[gnu::noinline]] void Restock() noexcept
    {
        m_Text.TakeShares(kShares);
        m_nShares = kShares;
    }

    Textura::StringT<char16_t> m_Text;
    int m_nShares = 0; // taken on m_Text and not handed out yet
};

// The keeper of the names that a reader's rows keep without shares of their own
// (ZEPT::PropertyNameKeeper): a row holds a share of it in place of one of each of its
// names. Its shares are taken kShares at a time, as a SharedName's; the reader's own
// and those not handed out are given back when it goes.
class NameKeeper
{
public:
    NameKeeper() : m_pKeeper(ZEPT::PropertyNameKeeper::New()) {}
    NameKeeper(const NameKeeper&) = delete;
    NameKeeper& operator=(const NameKeeper&) = delete;
    ~NameKeeper() { m_pKeeper->ReleaseShares(m_nShares + 1); }

    // Keeps `name` for the rows to come.
    void Keep(const Textura::StringT<char16_t>& name) { m_pKeeper->Keep(name); }
    // The keeper, with one share taken for the caller to hand on
    // (ZEPT::CreateEditProperties).
    ZEPT::PropertyNameKeeper& Share()
    {
        if (m_nShares == 0) [[unlikely]] {
            m_pKeeper->TakeShares(kShares);
            m_nShares = kShares;
        }
        --m_nShares;
        return *m_pKeeper;
    }

private:
    static constexpr int kShares = 64;

    ZEPT::PropertyNameKeeper* m_pKeeper;
    int m_nShares = 0; // taken and not handed out yet
};

// The names a reader meets, each kept once: the property names of a data set's rows
// come back in every row, and the rows then share one block of characters per name
// instead of allocating their own (see SharedName). Names compare exactly; a bucket
// holds the last two names that hashed to it (the newer first), so that two names of
// every row that share a bucket do not push each other out, and the cache stays small
// whatever the document holds.
//
// The names of a row come in the order of the row before: each slot remembers the
// slot found after it last time, which is tried first, before the hash.
class NameCache
{
public:
    // With a keeper, every name met is kept by it as well (see Name).
    explicit NameCache(NameKeeper* keeper = nullptr) : m_pKeeper(keeper) {}

    // A string equal to `name`, valid until the next call, with one share of its block
    // taken for the caller to hand on (ZEPT::IEditProperties::SetPropertySharedName).
    const Textura::StringT<char16_t>& Share(const Textura::LightStringT<char16_t>& name)
    {
        return Share(std::u16string_view(name.c_str(), static_cast<std::size_t>(name.Length())));
    }
    [[gnu::always_inline]] const Textura::StringT<char16_t>& Share(std::u16string_view name)
    {
        Slot* slot = m_pLast ? m_pLast->next : nullptr;
        if (slot && Holds(slot->name.Text(), name))
            m_pLast = slot;
        else
            slot = &Find(Textura::LightStringT<char16_t>(name.data(), static_cast<int>(name.size())));
        return slot->name.Share();
    }
    // The same for a name read as the parser's bytes; a cache is used one way or the other.
    [[gnu::always_inline]] const Textura::StringT<char16_t>& Share(std::string_view name)
    {
        return SlotOf(name).name.Share();
    }
    // A string equal to `name`, valid until the next call, which the cache's keeper
    // keeps (ZEPT::IEditProperties::SetPropertyKeptName).
    [[gnu::always_inline]] const Textura::StringT<char16_t>& KeptName(std::string_view name)
    {
        return SlotOf(name).name.Text();
    }

private:
    struct Slot
    {
        SharedName name;
        std::string bytes;    // the name as read, by a reader of bytes
        Slot* next = nullptr; // a guess, checked before it is taken
    };

    // An empty name has no characters to compare (and an empty string no pointer).
    static bool Holds(const Textura::StringT<char16_t>& slot, const Textura::LightStringT<char16_t>& name)
    {
        return slot.Length() == name.Length() && SameUnits(slot.c_str(), name.c_str(), name.Length());
    }
    static bool Holds(const Textura::StringT<char16_t>& slot, std::u16string_view name)
    {
        return static_cast<std::size_t>(slot.Length()) == name.size() &&
               SameUnits(slot.c_str(), name.data(), slot.Length());
    }
    static bool Holds(const std::string& slot, std::string_view name)
    {
        return slot.size() == name.size() && SameUnits(slot.data(), name.data(), name.size());
    }
    [[gnu::always_inline]] Slot& SlotOf(std::string_view name)
    {
        Slot* slot = m_pLast ? m_pLast->next : nullptr;
        if (slot && Holds(slot->bytes, name))
            m_pLast = slot;
        else
            slot = &Find(name);
        return *slot;
    }
    // The slot of `name`, which becomes the last one found.
    Slot& Find(const Textura::LightStringT<char16_t>& name);
    Slot& Find(std::string_view name);
    template <class Name>
    Slot& FindIn(const Name& name, unsigned hash);

    static constexpr unsigned kBuckets = 64; // a power of two
    Slot m_Slots[kBuckets][2];
    Slot* m_pLast = nullptr;
    NameKeeper* m_pKeeper;
};

// Appends `row` to `rows`, a data set made by CreateMemoryDataset, which takes the
// row's reference over: Add would ask the row for its interface and count a copy up
// and the caller's down, atomic operations for every row of a result set.
void AddRow(IEditDataset& rows, Holdwell::CoPtrC<ZEPT::IProperties>&& row);
// The same for a row made to be filled, whose reference the data set takes over
// (`row` is left empty): a conversion to the read interface would count one more and
// `row` one less.
void AddRow(IEditDataset& rows, Holdwell::CoPtr<ZEPT::IEditProperties>&& row);

// The property sets of a data set's rows, each made with room for the pairs of the
// row read before it (the rows of a result set hold the same properties as a rule),
// so that a row takes no more memory than it needs: a result set read from a request
// is mostly rows.
//
// With a keeper, the rows are made with it, to keep its names without shares of their
// own (ZEPT::IEditProperties::SetPropertyKeptName).
class RowMaker
{
public:
    explicit RowMaker(NameKeeper* keeper = nullptr) : m_pKeeper(keeper) {}

    Holdwell::CoPtr<ZEPT::IEditProperties> NewRow() const { return NewRow(m_nPairs); }
    // A row read to its end with `pairs` pairs, made after its end.
    Holdwell::CoPtr<ZEPT::IEditProperties> NewRow(int pairs) const
    {
        if (pairs <= 0)
            pairs = m_nPairs > 0 ? m_nPairs : ZEPT::kDefaultPairRoom;
        return m_pKeeper ? ZEPT::CreateEditProperties(pairs, m_pKeeper->Share())
                         : ZEPT::CreateEditProperties(pairs);
    }
    // A row read to its end, holding `pairs` pairs (or to hold them, where its values
    // are made after its end).
    void RowRead(int pairs)
    {
        if (pairs > 0)
            m_nPairs = pairs;
    }
    void RowRead(const ZEPT::IProperties& row) { RowRead(row.PropertyCount()); }

private:
    NameKeeper* m_pKeeper;
    int m_nPairs = 0; // none read yet: a set's usual room
};

// Reads `xml` with a reader built from `args` on the stack; a null `target` is the
// caller's error, raised as the assertion `condition`. The values read are made in a
// batch: the values of a request or its results are released together, with it.
template <class Reader, class Target, class... A>
void ReadWith(const char* source, const char* condition, const Target& target,
              const Textura::LightStringT<char>& xml, A&&... args)
{
    if (!target)
        Faulter::ThrowAssertException(condition, source, __LINE__);
    const ZEPT::ValueBatch batch;
    Holdwell::AutoObjectBase<Reader> reader(std::forward<A>(args)...);
    reader.ReadFromString(xml);
}

// The bytes of a byte-array value: the value's own array when it holds one, else
// the conversion into `scratch`.
const ZEPT::ByteArray& BytesOf(const QueryValue& value, ZEPT::ByteArray& scratch);

// A new value of payload type T, held by `value` without counting a reference (every
// copy and release of a count is an atomic operation); its payload, to be filled
// before the value is shared, is returned.
template <class T>
T& NewPayload(QueryValue& value)
{
    auto* held = new ZEPT::Value<T>();
    value.GetValue() = Holdwell::RefPtr<ZEPT::IValue>(held);
    return held->GetValue();
}

// A property set as a value (of the read interface).
QueryValue PropertiesValue(const Holdwell::CoPtr<ZEPT::IEditProperties>& properties);
// A byte-array value, also for no bytes.
QueryValue ByteArrayValue(const ZEPT::ByteArray& bytes);

} // namespace RequestXML
} // namespace Askwell
