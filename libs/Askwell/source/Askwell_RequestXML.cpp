/*
 * Sorts property values by how they are to be written, guards the depth and element names of
 * written documents, and reads integer and boolean texts back into values. Writer counts open
 * elements, so each Open or OpenNamed needs its Close. NameCache keeps the names met in small
 * buckets: its inline lookups first try the slot that followed last time and come to Find only
 * when that guess fails, and Find then records the order for the next row.
 */
#include "Askwell_RequestXML.h"

#include "Askwell_QueryParam.h"

#include <Faulter_Errors.h>
#include <Textura_NumberText.h>

#include <array>
#include <cstring>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Askwell {
namespace RequestXML {

namespace {

// The NameStartChar and NameChar ranges of XML 1.0 (fifth edition), without ":".
constexpr bool IsNameStart(char32_t c)
{
    // The gaps matter as much as the ranges: 0xD7 and 0xF7, the multiplication and division signs,
    // fall between them and are refused.
    return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Digits, "-" and "." may continue a name but not begin one: "a1" is a name, "1a" is not.
constexpr bool IsNameChar(char32_t c)
{
    return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The same for the ASCII characters, by a table: the names of properties are ASCII as a
// rule, and every element the writers name after a property is checked.
constexpr unsigned char kNameStart = 1;
constexpr unsigned char kNameChar = 2;
// Filled at compile time from the two functions above, so table and ranges cannot disagree. 'A'
// gets 3 (both bits), '5' gets 2 and a blank 0.
constexpr auto kAsciiName = [] {
    std::array<unsigned char, 0x80> table{};
    for (char32_t c = 0; c < 0x80; ++c)
        table[c] =
            static_cast<unsigned char>((IsNameStart(c) ? kNameStart : 0) | (IsNameChar(c) ? kNameChar : 0));
    return table;
}();

// Whether the characters from `p` to `end` may continue a name (may begin one: `first`).
bool IsNameFrom(const char16_t* p, const char16_t* end, bool first)
{
    for (; p < end; first = false) {
        char32_t c = *p++;
        // Joins a surrogate pair: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The test
        // p < end keeps a high half at the very end from reading past the text; it falls through
        // to the refusal below.
        if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            return false; // half a pair
        if (!(first ? IsNameStart(c) : IsNameChar(c)))
            return false;
    }
    return true;
}

// Returns a string of its own; the callers take its c_str() inside the throwing call, where the
// temporary still lives.
Textura::StringT<char16_t> Quoted(const Textura::LightStringT<char16_t>& name)
{
    return Textura::StringT<char16_t>(name).SQuote();
}

} // namespace

ValueKind::ValueKind(const QueryValue& value)
{
    const ZEPT::IValue* held = value.GetValue().Get();
    category = held ? held->GetCategory() : ZEPT::vcNone;
    // A null payload ends in this branch, so the later ones may dereference `held`.
    if (category == ZEPT::vcNone) {
        kind = kNull;
    } else if (category == ZEPT::vcInterface) {
        // The first interface found stays in its member and ends the search, while those tried
        // before it stay null. An object that is both a data set and a property set counts as a
        // data set.
        if ((dataset = ValueInterface<IDataset>(value)))
            kind = kDataset;
        else if ((strings = ValueInterface<IStringset>(value)))
            kind = kStringset;
        else if ((properties = ValueInterface<ZEPT::IProperties>(value)))
            kind = kProperties;
        else if ((hexText = ValueInterface<IHexText>(value)))
            kind = kHexText;
        else
            kind = kInterface;
    } else if (held->IsBinary()) {
        kind = kBytes;
    } else if (category >= ZEPT::vcString && category <= ZEPT::vcDateTime) {
        kind = kScalar;
    } else {
        kind = kOther;
    }
}

void Writer::Open(const Textura::LightStringT<char16_t>& name,
                  const Textura::LightStringT<char16_t>& property)
{
    // With 256 elements open the next one is refused, so the depth never passes kMaxDepth.
    if (m_nDepth >= kMaxDepth)
        Faulter::ThrowException(u"The property %s is nested more than %d elements deep; an XML request "
                                u"cannot carry it.",
                                Quoted(property).c_str(), kMaxDepth);
    // Counted only once OpenElement has returned, so an error there leaves the depth unchanged.
    m_pStream->OpenElement(name);
    ++m_nDepth;
}

void Writer::OpenNamed(const Textura::LightStringT<char16_t>& name,
                       const Textura::LightStringT<char16_t>& property)
{
    if (!IsXMLName(name))
        Faulter::ThrowException(u"The name of %s is no XML element name; an XML request cannot carry it.",
                                Quoted(property).c_str());
    Open(name, property);
}

bool IsXMLName(const Textura::LightStringT<char16_t>& name)
{
    const char16_t* const begin = name.c_str();
    const char16_t* const end = begin + name.Length();
    if (begin == end)
        return false;
    // The ASCII characters by the table, the others from the first of them on.
    const char16_t* p = begin;
    // The first character needs the start bit, those after it the name bit. "COUNT(*)" fails at
    // "(", which has neither.
    for (unsigned char want = kNameStart; p < end && *p < 0x80; ++p, want = kNameChar)
        if (!(kAsciiName[*p] & want))
            return false;
    // p == begin tells whether the first non-ASCII character also begins the name: 0xB7 is
    // accepted after "a" but refused at the start.
    return p == end || IsNameFrom(p, end, p == begin);
}

bool ReadAnyInteger(const Textura::LightStringT<char16_t>& text, long long& number)
{
    return Textura::StringIteratorT<char16_t>(text.c_str(), text.Length())._GetInt(number, 0);
}

bool ReadBool(const Textura::LightStringT<char16_t>& text, QueryValue& value)
{
    Textura::StringIteratorT<char16_t> reader(text.c_str(), text.Length());
    bool truth = false;
    if (!reader.GetBool(truth))
        return false;
    value = QueryValue(truth);
    return true;
}

// The bucket from the length and three units: the names of one document differ there
// as a rule, and the comparison decides anyway.
template <class Char>
unsigned NameHash(const Char* units, std::size_t length)
{
    // For "id" this gives ((2 * 31 + 105) * 31 + 100) * 31 + 100 = 163687. A single unit serves as
    // first, middle and last; an empty name hashes to 0 without reading a unit.
    const auto n = static_cast<unsigned>(length);
    unsigned hash = n;
    if (n > 0)
        hash =
            ((hash * 31 + static_cast<unsigned>(units[0])) * 31 + static_cast<unsigned>(units[n / 2])) * 31 +
            static_cast<unsigned>(units[n - 1]);
    return hash;
}

NameCache::Slot& NameCache::Find(const Textura::LightStringT<char16_t>& name)
{
    return FindIn(name, NameHash(name.c_str(), static_cast<std::size_t>(name.Length())));
}

NameCache::Slot& NameCache::Find(std::string_view name)
{
    // Read as unsigned, so that bytes from 0x80 on count as 128 to 255 and not as negative
    // numbers.
    return FindIn(name, NameHash(reinterpret_cast<const unsigned char*>(name.data()), name.size()));
}

template <class Name>
NameCache::Slot& NameCache::FindIn(const Name& name, unsigned hash)
{
    constexpr bool bytes = std::is_same_v<Name, std::string_view>;
    // Byte names are compared as they were read, so a hit needs no widening.
    const auto holds = [&](const Slot& slot) {
        if constexpr (bytes)
            return Holds(slot.bytes, name);
        else
            return Holds(slot.name.Text(), name);
    };
    // Folds higher bits in and masks to 0 to 63: for 163687 the shifted part is 1278, and the low
    // six bits of the XOR are 25.
    Slot* bucket = m_Slots[(hash ^ (hash >> 7)) & (kBuckets - 1)];
    Slot* found = bucket;
    if (holds(bucket[0])) {
        found = &bucket[0];
    } else if (holds(bucket[1])) {
        found = &bucket[1];
    } else {
        // Only a miss reorders the bucket: with "b", "a" in it, meeting "c" leaves "c", "b". The
        // `next` links stay with their slots and may then lead to another name, which is why they
        // are checked before use.
        bucket[1].name.Drop();
        bucket[1].name.Swap(bucket[0].name);
        bucket[1].bytes.swap(bucket[0].bytes);
        if constexpr (bytes) {
            bucket[0].name.Set(Markwell::WidenedString(name));
            bucket[0].bytes = name;
        } else {
            bucket[0].name.Set(Textura::StringT<char16_t>(name));
        }
        // KeptName hands out names without a share of their own, so the keeper must have the name
        // before this slot is refilled.
        if (m_pKeeper)
            m_pKeeper->Keep(bucket[0].name.Text());
    }
    // For rows of "id" and "name", the first row links "id" to "name" and the second links "name"
    // back to "id"; from the third row on both are found without hashing.
    if (m_pLast)
        m_pLast->next = found;
    m_pLast = found;
    return *found;
}

// The result refers either into `value` or to `scratch`, so both must outlive its use.
const ZEPT::ByteArray& BytesOf(const QueryValue& value, ZEPT::ByteArray& scratch)
{
    // The conversion walks the bytes one by one through an iterator; the array of a
    // plain byte value is read as it stands.
    const ZEPT::IValue* held = value.GetValue().Get();
    // Only this exact type passes, which makes the static_cast valid; the null test must come
    // first, as typeid dereferences `held`.
    if (held && typeid(*held) == typeid(ZEPT::Value<ZEPT::ByteArray>))
        return static_cast<const ZEPT::Value<ZEPT::ByteArray>*>(held)->GetValue();
    ZEPT::Convert(scratch, value);
    return scratch;
}

QueryValue PropertiesValue(const Holdwell::CoPtr<ZEPT::IEditProperties>& properties)
{
    return QueryValue(Holdwell::CoPtr<ZEPT::IProperties>(properties));
}

// A payload is allocated whatever the length, so an empty array stays distinct from a null value.
QueryValue ByteArrayValue(const ZEPT::ByteArray& bytes)
{
    return QueryValue(Holdwell::RefPtr<ZEPT::IValue>(new ZEPT::Value<ZEPT::ByteArray>(bytes)));
}

} // namespace RequestXML
} // namespace Askwell
