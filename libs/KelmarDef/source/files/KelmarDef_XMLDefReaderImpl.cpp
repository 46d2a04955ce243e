#include "KelmarDef_XMLDefReaderElements.h"
#include "model/KelmarDef_DefinitionSetImpl.h"
#include "model/KelmarDef_SegmentImpl.h"
#include "support/KelmarDef_Resources.h"

#include <Faulter_Errors.h>
#include <KelmarDef_Split.h>
#include <Textura_Functions.h>
#include <Textura_NumberText.h>
#include <ZEPT_Errors.h>
#include <markwell_xmlhelpers.h>
#include <vosk_Arrays.h>

#include <platform/chartype.h>
#include <platform/codepage.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>

namespace KelmarDef {

namespace Private {

namespace {

constexpr const char* kFile = "kelmardef_xmldefreaderimpl";

std::u16string_view View(const Markwell::XMLView& text)
{
    return std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length()));
}

struct Registry
{
    std::unordered_map<std::u16string_view, const XMLDefElement*> byName;
    std::vector<const XMLDefElement*> all;
    // The name of each element as one string that every token of it shares, and the
    // element by the characters of that string: a token's name is found without
    // hashing its text.
    std::unordered_map<const XMLDefElement*, Textura::StringT<char16_t>> names;
    std::unordered_map<const char16_t*, std::pair<const XMLDefElement*, int>> byShared;
    // The UTF-8 form of each name (all are ASCII), and the element by it.
    std::unordered_map<const XMLDefElement*, std::string> names8;
    std::unordered_map<std::string_view, const XMLDefElement*> byName8;
};

// Filled by the sections' registrations while the library loads, read-only after.
Registry& Elements()
{
    static Registry registry;
    return registry;
}

// Whether the zero-terminated `literal` is the text `name`; stops at the first unit
// that differs, so the names an element takes need not be measured.
bool IsName(const char16_t* literal, std::u16string_view name)
{
    for (const char16_t c : name) {
        if (*literal != c)
            return false;
        ++literal;
    }
    return *literal == u'\0';
}

// Whether n units at a and b are the same, compared four at a time.
bool SameUnits(const char16_t* a, const char16_t* b, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        if (x != y)
            return false;
    }
    for (; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

using ObjectValue = ZEPT::Value<Holdwell::AutoPtr<Holdwell::RefObjectBase>>;
using InterfaceValue = ZEPT::Value<Holdwell::CoPtr<IUnknown>>;

} // namespace

void XMLDefElements::Add(const XMLDefElement& element)
{
    Registry& registry = Elements();
    if (!registry.byName.emplace(std::u16string_view(element.name), &element).second)
        Faulter::ThrowAssertException("element of the definition format registered once", kFile, __LINE__);
    registry.all.push_back(&element);
    const Textura::StringT<char16_t>& shared =
        registry.names.emplace(&element, Textura::StringT<char16_t>(element.name)).first->second;
    registry.byShared.emplace(shared.c_str(), std::make_pair(&element, shared.Length()));
    element.sharedName = &shared; // the map's nodes stay where they are
    const std::string& name8 =
        registry.names8.emplace(&element, platform::ToUtf8(element.name)).first->second;
    registry.byName8.emplace(std::string_view(name8), &element);
}

const XMLDefElement* XMLDefElements::Find(const platform::xml::Utf8Name& name)
{
    // The parser keeps one name object per name for a whole parse: the elements seen
    // last are remembered by its address, and trusted when the element's name is the
    // name's text (another parse may have put another name there). Two places per set,
    // as for the UTF-16 names.
    struct Seen
    {
        const platform::xml::Utf8Name* name = nullptr;
        const XMLDefElement* element = nullptr;
        std::string_view text; // the element's name in UTF-8
    };
    constexpr std::size_t kSets = 16;
    [[gnu::tls_model("initial-exec")]] constinit thread_local Seen seen[kSets][2];
    const auto address = reinterpret_cast<std::uintptr_t>(&name);
    Seen* const set = seen[(address * 0x9E3779B97F4A7C15u) >> 60];
    static_assert(kSets == 16, "the set is the top four bits of the product");
    const std::string_view qName = name.qName;
    for (int way = 0; way < 2; ++way) {
        const Seen& memo = set[way];
        if (memo.name == &name && memo.text.size() == qName.size() &&
            SameBytes(memo.text.data(), qName.data(), qName.size()))
            return memo.element;
    }
    const Registry& registry = Elements();
    const auto found = registry.byName8.find(qName);
    if (found == registry.byName8.end())
        return Find(Markwell::XMLView(name.qName16.data(), static_cast<int>(name.qName16.size())));
    set[1] = set[0];
    set[0] = {&name, found->second, found->first};
    return found->second;
}

const XMLDefElement* XMLDefElements::Find(const Markwell::XMLView& qName)
{
    // The names seen last by their address, tried first: a token's name is its
    // element's shared string (made once and kept, so its address alone tells the
    // element), and the parser hands out one string per name for a whole parse, which
    // is trusted only when its text is the element's name (another parse may have put
    // another name there).
    // Two places per set of the memo, the set picked by all bits of the address: the
    // dozen names a document uses stay remembered wherever the parser put them (with
    // one place each, two names of one set that alternate, as an element and its
    // label do, would miss every time).
    // A name of the parser is compared with the element's as whole units of known
    // length; the element's shared string is the name by its address alone.
    struct Seen
    {
        const char16_t* text = nullptr;
        const XMLDefElement* element = nullptr;
        int length = 0; // of the element's name
        bool shared = false;
    };
    // Initial-exec, as all the reader's thread storage: one load from the thread
    // pointer, not a call into the dynamic linker, for every start and end tag.
    constexpr std::size_t kSets = 16;
    [[gnu::tls_model("initial-exec")]] constinit thread_local Seen seen[kSets][2];
    const auto address = reinterpret_cast<std::uintptr_t>(qName.c_str());
    Seen* const set = seen[(address * 0x9E3779B97F4A7C15u) >> 60];
    static_assert(kSets == 16, "the set is the top four bits of the product");
    for (int way = 0; way < 2; ++way) {
        const Seen& memo = set[way];
        if (memo.text == qName.c_str() && memo.element && memo.length == qName.Length() &&
            (memo.shared || std::memcmp(memo.element->name, qName.c_str(),
                                        sizeof(char16_t) * static_cast<std::size_t>(memo.length)) == 0))
            return memo.element;
    }
    // A new name takes the first place; the one there moves to the second.
    const auto remember = [&](const XMLDefElement* element, bool shared) {
        set[1] = set[0];
        set[0] = {qName.c_str(), element, qName.Length(), shared};
        return element;
    };
    const Registry& registry = Elements();
    const auto shared = registry.byShared.find(qName.c_str());
    if (shared != registry.byShared.end() && shared->second.second == qName.Length())
        return remember(shared->second.first, true);
    const auto found = registry.byName.find(View(qName));
    if (found == registry.byName.end())
        return nullptr;
    return remember(found->second, false);
}

std::vector<const XMLDefElement*> XMLDefElements::All()
{
    return Elements().all;
}

// ---- attributes ----------------------------------------------------------------------

namespace {

bool SameName(const char16_t* a, const char16_t* b)
{
    while (*a != u'\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

} // namespace

XMLDefAttributes::List::List(const char16_t* const* names, std::size_t count)
    : m_pNames(names), m_nCount(count)
{
    // Numbered as they are made: mostly while the library loads, but a list made at its
    // first use may be made on any thread.
    static std::atomic<std::size_t> lists{0};
    m_nMemo = lists.fetch_add(1, std::memory_order_relaxed);
    if (m_nCount > kLinear)
        LayOutSlots(names, count, m_Slots);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = std::char_traits<char16_t>::length(names[i]);
        if (length > 0xFF)
            Faulter::ThrowAssertException("attribute name shorter than 256 units", kFile, __LINE__);
        m_Lengths[i] = static_cast<std::uint8_t>(length);
    }
}

XMLDefAttributes::XMLDefAttributes(const char16_t* element, std::initializer_list<const char16_t*> names)
    : m_Element(element), m_nCount(names.size()), m_pNames(m_Names)
{
    if (m_nCount > kNames) [[unlikely]]
        Faulter::ThrowAssertException("attribute list longer than the reader keeps", kFile, __LINE__);
    std::copy(names.begin(), names.end(), m_Names);
    SetUpSlots();
}

XMLDefAttributes::XMLDefAttributes(const char16_t* element, const XMLDefAttributeList& attributes,
                                   const List& known, XMLDefReaderImpl& reader)
    : m_Element(element), m_nCount(known.m_nCount), m_pNames(known.m_pNames),
      m_pSlots(known.m_nCount > kLinear ? known.m_Slots.data() : nullptr), m_pLengths(known.m_Lengths.data())
{
    XMLDefAttributeMemo* const memo = reader.GetAttributeMemo_();
    XMLDefAttributeMemo::Table* const table = memo ? memo->Of(known.m_nMemo) : nullptr;
    if (!table || !table->SameShape(attributes)) {
        Take(attributes, table);
        return;
    }
    // A fresh object, the entries all different: each text goes in as it is.
    const int count = attributes.Count();
    for (int i = 0; i < count; ++i)
        new (reinterpret_cast<std::string_view*>(m_Texts) + table->ShapeEntry(i))
            std::string_view(attributes.Value(i));
    m_nGiven = table->ShapeGiven();
    m_nGivenCount = count;
}

XMLDefAttributes::XMLDefAttributes(const XMLDefAttributes& other)
    : m_Element(other.m_Element), m_nCount(other.m_nCount), m_nGiven(other.m_nGiven),
      m_nGivenCount(other.m_nGivenCount), m_pNames(other.m_pNames), m_pSlots(other.m_pSlots),
      m_pLengths(other.m_pLengths)
{
    if (other.m_pNames == other.m_Names) {
        std::copy(other.m_Names, other.m_Names + m_nCount, m_Names);
        m_pNames = m_Names;
    }
    if (other.m_pSlots == other.m_Slots.data()) {
        m_Slots = other.m_Slots;
        m_pSlots = m_Slots.data();
    }
    for (std::size_t i = 0; i < m_nCount; ++i) {
        if (m_nGiven >> i & 1u)
            new (reinterpret_cast<std::string_view*>(m_Texts) + i) std::string_view(other.TextAt(i));
    }
}

void XMLDefAttributes::LayOutSlots(const char16_t* const* names, std::size_t count, Slots& slots)
{
    slots.fill(0);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t slot = SlotOf(names[i]);
        while (slots[slot] != 0)
            slot = (slot + 1) % kSlots;
        slots[slot] = static_cast<std::uint8_t>(i + 1);
    }
}

void XMLDefAttributes::SetUpSlots()
{
    if (m_nCount <= kLinear)
        return;
    m_pSlots = m_Slots.data();
    // A section lists the same literals for every element it reads: the table made for
    // a list is kept (per thread, by the list's first literal) and copied for the next
    // list of the very same literals.
    struct Memo
    {
        std::size_t count = 0;
        const char16_t* names[kSlots] = {};
        Slots slots{};
    };
    constexpr std::size_t kMemos = 4;
    [[gnu::tls_model("initial-exec")]] constinit static thread_local Memo memos[kMemos];
    Memo& memo = memos[SlotOf(m_Names[0]) % kMemos];
    const std::size_t bytes = m_nCount * sizeof m_Names[0];
    if (memo.count == m_nCount && std::memcmp(memo.names, m_Names, bytes) == 0) {
        m_Slots = memo.slots;
        return;
    }
    LayOutSlots(m_Names, m_nCount, m_Slots);
    memo.count = m_nCount;
    std::memcpy(memo.names, m_Names, bytes);
    memo.slots = m_Slots;
}

XMLDefAttributes::XMLDefAttributes(const char16_t* element, const XMLDefAttributeList& attributes,
                                   std::initializer_list<const char16_t*> known)
    : XMLDefAttributes(element, known)
{
    Take(attributes);
}

void XMLDefAttributes::Take(const XMLDefAttributeList& attributes, XMLDefAttributeMemo::Table* memo)
{
    const int count = attributes.Count();
    using Table = XMLDefAttributeMemo::Table;
    const void* shapeNames[Table::kShape];
    std::uint8_t shapeEntries[Table::kShape];
    for (int i = 0; i < count; ++i) {
        const platform::xml::Utf8Name& name = attributes.Name(i);
        std::size_t e;
        if (memo) {
            std::size_t slot;
            const int found = memo->Find(&name, slot);
            if (found >= 0) {
                e = static_cast<std::size_t>(found);
            } else {
                e = EntryOf_(name.qName16);
                memo->Add(slot, &name, e); // only a listed name: the error comes every time
            }
            if (static_cast<std::size_t>(i) < Table::kShape) {
                shapeNames[i] = &name;
                shapeEntries[i] = static_cast<std::uint8_t>(e);
            }
        } else {
            e = EntryOf_(name.qName16);
        }
        SetText(e, attributes.Value(i));
    }
    if (memo && static_cast<std::size_t>(count) <= Table::kShape && m_nGivenCount == count)
        memo->SetShape(shapeNames, shapeEntries, count, m_nGiven);
}

// By the name's UTF-16 form, which the parser makes once per name.
std::size_t XMLDefAttributes::EntryOf_(std::u16string_view name) const
{
    std::size_t e = 0;
    if (m_pLengths) {
        while (e < m_nCount &&
               !(m_pLengths[e] == name.size() && SameUnits(m_pNames[e], name.data(), name.size())))
            ++e;
    } else {
        while (e < m_nCount && !IsName(m_pNames[e], name))
            ++e;
    }
    if (e == m_nCount)
        Markwell::ErrUnrecognizedAttribute(m_Element,
                                           Markwell::XMLView(name.data(), static_cast<int>(name.size())));
    return e;
}

int FindAttribute(const XMLDefAttributeList& attributes, std::u16string_view qName)
{
    for (int i = 0; i < attributes.Count(); ++i) {
        if (attributes.Name(i).qName16 == qName)
            return i;
    }
    return -1;
}

XMLDefAttributes XMLDefAttributes::Lenient(const char16_t* element, const XMLDefAttributeList& attributes,
                                           std::initializer_list<const char16_t*> wanted)
{
    XMLDefAttributes result(element, wanted);
    for (std::size_t e = 0; e < result.m_nCount; ++e) {
        const int index = FindAttribute(attributes, result.m_pNames[e]);
        if (index >= 0)
            result.SetText(e, attributes.Value(index));
    }
    return result;
}

Markwell::XMLView XMLDefAttributes::Widened_(std::string_view bytes) const
{
    if (bytes.empty())
        return Markwell::XMLView();
    // A value has at most as many units as bytes.
    char16_t* room;
    if (bytes.size() <= kWideRoom - m_nWideUsed) {
        room = m_Wide + m_nWideUsed;
        m_nWideUsed += bytes.size();
    } else {
        room = m_WideBlocks.emplace_back(std::make_unique<char16_t[]>(bytes.size())).get();
    }
    return Markwell::XMLView(room, static_cast<int>(platform::xml::WidenUtf8(bytes, room)));
}

int XMLDefAttributes::FindByText_(const char16_t* name) const
{
    for (std::size_t e = 0; e < m_nCount; ++e) {
        if (SameName(m_pNames[e], name))
            return static_cast<int>(e);
    }
    return -1;
}

void XMLDefAttributes::ErrNotListed_()
{
    Faulter::ThrowAssertException("attribute collected before it is read", kFile, __LINE__);
}

XMLDefAttributes::String XMLDefAttributes::Get(const char16_t* name) const
{
    return WidenedString(Bytes(name));
}

std::u16string Folded(const Textura::LightStringT<char16_t>& text)
{
    std::u16string folded(text.c_str(), static_cast<std::size_t>(text.Length()));
    platform::FoldCaseInPlace(folded.data(), folded.size());
    return folded;
}

AllowEditingTypeEnum XMLDefAttributes::ReadAllowEditing(vosk::ArrayT<String>& groups) const
{
    const String text = Get(u"AllowEditing");
    bool allowed = false;
    if (ReadXMLBool(text, allowed))
        return allowed ? etAllow : etForbid;
    if (text.Length() < 6 || Folded(text.Substring(0, 5)) != u"groups")
        ErrInvalidValue(u"AllowEditing");
    DelimiterSetW delimiters;
    StringToDelimiters(Textura::LightStringT<char16_t>(u",;(){}[]"), delimiters);
    Split(groups, text.Substring(7, text.Length() - 2), delimiters, false, dmNoBlank, true, false);
    if (groups.Count() == 0)
        ErrInvalidValue(u"AllowEditing");
    return etGroupsAllowedToEdit;
}

XMLDefAttributes::String XMLDefAttributes::Required(const char16_t* name) const
{
    const String value = Get(name);
    if (value.IsEmpty())
        Markwell::ErrAttributeMissing(m_Element, name);
    return value;
}

bool XMLDefAttributes::ReadLanguage(const char16_t* name, unsigned long& out) const
{
    const std::string_view bytes = Bytes(name);
    // Nearly every language is "0x" and a few hexadecimal digits: read so here, as the
    // plain forms of ReadXMLInt (up to seven digits) without its general frame.
    const std::size_t length = bytes.size();
    if (length > 2 && length <= 9 && bytes[0] == '0' && bytes[1] == 'x') {
        std::uint32_t value = 0;
        std::size_t i = 2;
        for (; i < length; ++i) {
            const unsigned unit = static_cast<unsigned char>(bytes[i]);
            unsigned digit = unit - '0';
            if (digit > 9) {
                digit = (unit | 0x20u) - 'a';
                if (digit > 5)
                    break;
                digit += 10;
            }
            value = value * 16 + digit;
        }
        if (i == length) {
            out = value;
            return true;
        }
    }
    int value = 0;
    if (!ReadXMLInt(bytes, value))
        return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

unsigned long XMLDefAttributes::Language(const char16_t* name, unsigned long fallback) const
{
    unsigned long language = fallback;
    ReadLanguage(name, language);
    return language;
}

bool XMLDefAttributes::Bool(const char16_t* name, bool& out) const
{
    const Markwell::XMLView text = Text(name);
    if (text.IsEmpty())
        return false;
    if (!ReadXMLBool(text, out))
        ErrInvalidValue(name);
    return true;
}

bool XMLDefAttributes::Int(const char16_t* name, int& out) const
{
    const std::string_view bytes = Bytes(name);
    if (bytes.empty())
        return false;
    if (!ReadXMLInt(bytes, out))
        ErrInvalidValue(name);
    return true;
}

void XMLDefAttributes::ErrInvalidValue(const char16_t* name) const
{
    Markwell::ErrInvalidAttributeValue(m_Element, name, Get(name));
}

bool ReadXMLBool(const Textura::LightStringT<char16_t>& text, bool& out)
{
    Textura::StringIteratorT<char16_t> it(text.c_str(), text.Length());
    return it.GetBool(out);
}

namespace {

// Languages ("0x409") and counts are mostly plain: up to nine decimal digits without a
// leading zero (which would pick another radix), or "0x" and up to seven hexadecimal
// ones, read here as the full reader reads them. Units of UTF-16 or of UTF-8 bytes: the
// ASCII digits are the same units in both.
template <class Unit>
bool ReadPlainXMLInt(const Unit* text, std::size_t length, int& out)
{
    const bool hex = length > 2 && text[0] == Unit('0') && text[1] == Unit('x');
    const std::size_t from = hex ? 2 : 0;
    const int radix = hex ? 16 : 10;
    if (length <= from || length - from > (hex ? 7u : 9u) || (!hex && text[0] == Unit('0') && length != 1))
        return false;
    int value = 0;
    for (std::size_t i = from; i < length; ++i) {
        const auto unit = static_cast<std::make_unsigned_t<Unit>>(text[i]);
        const int digit = Textura::DigitValue(static_cast<char16_t>(unit));
        if (digit < 0 || digit >= radix)
            return false;
        value = value * radix + digit;
    }
    out = value;
    return true;
}

} // namespace

bool ReadXMLInt(const Textura::LightStringT<char16_t>& text, int& out)
{
    if (ReadPlainXMLInt(text.c_str(), static_cast<std::size_t>(text.Length()), out))
        return true;
    Textura::StringIteratorT<char16_t> it(text.c_str(), text.Length());
    return it.GetInt(out, 0);
}

bool ReadXMLInt(std::string_view bytes, int& out)
{
    // Anything but the plain forms is widened and read by the full reader.
    if (ReadPlainXMLInt(bytes.data(), bytes.size(), out))
        return true;
    const std::size_t length = bytes.size();
    if (length == 0)
        return ReadXMLInt(Textura::LightStringT<char16_t>(), out);
    std::u16string wide(length, u'\0');
    wide.resize(platform::xml::WidenUtf8(bytes, wide.data()));
    return ReadXMLInt(Textura::LightStringT<char16_t>(wide.data(), static_cast<int>(wide.size())), out);
}

// ---- the objects of tokens -------------------------------------------------------------

XMLDefStarted TokenValueOf(XMLDefReaderImpl& reader, Holdwell::RefObjectBase* object)
{
    reader.Starting_().object.Attach(object, true);
    return {};
}

XMLDefStarted TokenLent(XMLDefReaderImpl& reader, Holdwell::RefObjectBase* object)
{
    reader.Starting_().lent = object;
    return {};
}

XMLDefStarted TokenLent(XMLDefReaderImpl& reader, IUnknown* object)
{
    reader.Starting_().lentInterface = object;
    return {};
}

XMLDefStarted TokenValueOf(XMLDefReaderImpl& reader, Holdwell::CoPtr<IUnknown>&& object)
{
    reader.Starting_().unknown = std::move(object);
    return {};
}

XMLDefStarted TokenValueOf(XMLDefReaderImpl& reader, const Textura::StringT<char16_t>& text)
{
    reader.Starting_().value = ZEPT::IValuePtr(new ZEPT::StringWValue(text));
    return {};
}

namespace {

// What a token holds as the one value of the general conversions: an object in a
// value of its pointer's class, an interface in one of its own, the rest as it is.
ZEPT::Value<ZEPT::IValuePtr> GeneralValue(const XMLDefToken& token)
{
    const XMLDefTokenObject& held = token.GetHeld();
    if (Holdwell::RefObjectBase* object = held.Object()) {
        Holdwell::AutoPtr<Holdwell::RefObjectBase> counted;
        counted.Attach(object, true);
        return ZEPT::Value<ZEPT::IValuePtr>(ZEPT::IValuePtr(new ObjectValue(counted)));
    }
    if (IUnknown* object = held.Interface())
        return ZEPT::Value<ZEPT::IValuePtr>(
            ZEPT::IValuePtr(new InterfaceValue(Holdwell::CoPtr<IUnknown>(object, true))));
    return ZEPT::Value<ZEPT::IValuePtr>(held.value);
}

} // namespace

// A token the reader made holds an object or an interface directly: that is read
// without going through the conversions.
Holdwell::AutoPtr<Holdwell::RefObjectBase> TokenObject_(const XMLDefToken& token)
{
    Holdwell::AutoPtr<Holdwell::RefObjectBase> object;
    if (Holdwell::RefObjectBase* held = token.GetHeld().Object()) {
        object.Attach(held, true);
        return object;
    }
    ZEPT::Convert(object, GeneralValue(token));
    return object;
}

Holdwell::RefObjectBase* HeldObject_(const XMLDefToken& token)
{
    return token.GetHeld().Object();
}

IUnknown* HeldInterface_(const XMLDefToken& token)
{
    return token.GetHeld().Interface();
}

Holdwell::CoPtr<IUnknown> TokenInterface_(const XMLDefToken& token)
{
    if (IUnknown* object = token.GetHeld().Interface())
        return Holdwell::CoPtr<IUnknown>(object, true);
    Holdwell::CoPtr<IUnknown> object;
    ZEPT::Convert(object, GeneralValue(token));
    return object;
}

Textura::StringT<char16_t> TokenText(const XMLDefToken& token)
{
    if (token.IsEmpty())
        ZEPT::ErrConvertNullVariant(ZEPT::TypeNameT<Textura::StringT<char16_t>>::Get().c_str());
    Textura::StringT<char16_t> text;
    ZEPT::Convert(text, GeneralValue(token));
    return text;
}

const XMLDefToken& TokenAt(const XMLDefReaderImpl& reader, int depth, const char16_t* name, const char* text,
                           int line)
{
    const XMLDefReaderImpl::TokenStack& stack = reader.GetTokenStack();
    if (stack.Count() <= depth || !(stack.Peek(depth) == Markwell::XMLView(name)))
        Faulter::ThrowAssertException(text, kFile, line);
    return stack.Peek(depth);
}

void ErrTokenType_(const std::string& target, const XMLDefToken& token)
{
    const ZEPT::Value<ZEPT::IValuePtr> general = GeneralValue(token);
    const ZEPT::IValuePtr& value = general.GetValue();
    ZEPT::ErrConvert(target.c_str(), value.IsNull() ? "NULL" : value->GetTypeName().c_str());
}

} // namespace Private

// ---- the frame ---------------------------------------------------------------------------

using Private::XMLDefElement;
using Private::XMLDefElements;

namespace {

[[noreturn]] void ErrParents(const XMLDefElement& element)
{
    using Markwell::XMLName;
    const auto& p = element.parents;
    int count = 0;
    while (count < static_cast<int>(p.size()) && p[count])
        ++count;
    switch (count) {
    case 1:
        Markwell::ErrParentElementExpected(element.name, p[0]);
    case 2:
        Markwell::ErrParentElementExpected(element.name, p[0], p[1]);
    case 3:
        Markwell::ErrParentElementExpected(element.name, p[0], p[1], p[2]);
    case 4:
        Markwell::ErrParentElementExpected(element.name, p[0], p[1], p[2], p[3]);
    case 5:
        Markwell::ErrParentElementExpected(element.name, p[0], p[1], p[2], p[3], p[4]);
    case 6:
        Markwell::ErrParentElementExpected(element.name, p[0], p[1], p[2], p[3], p[4], p[5]);
    case 7:
        Markwell::ErrParentElementExpected(element.name, p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
    default:
        Faulter::ThrowAssertException("element.parents[0] != NULL", Private::kFile, __LINE__);
    }
}

// The same units, compared as a block.
bool SameText(const Textura::StringT<char16_t>& a, const Markwell::XMLView& b)
{
    return a.Length() == b.Length() &&
           std::memcmp(a.c_str(), b.c_str(), sizeof(char16_t) * static_cast<std::size_t>(a.Length())) == 0;
}

bool AllowsParent(const XMLDefElement& element, const XMLDefToken& parent, const XMLDefElement* holder)
{
    using Place = XMLDefElement::Place;
    if (element.place == Place::Named) {
        for (const char16_t* name : element.parents) {
            // A parent's entry mostly names it by the very literal the list holds.
            if (name && ((holder && holder->name == name) || parent == Markwell::XMLView(name)))
                return true;
        }
        return false;
    }
    if (!holder)
        return false;
    switch (element.place) {
    case Place::LabelHolder:
        return holder->setDisplayLabel != nullptr;
    case Place::HintHolder:
        return holder->setDisplayHint != nullptr;
    case Place::EmptyDisplayHolder:
        return holder->setEmptyDisplay != nullptr;
    case Place::ListSourceHolder:
        return holder->setListSource != nullptr;
    default:
        return true;
    }
}

} // namespace

void XMLDefTokenStack::ErrEmpty_()
{
    Faulter::ThrowAssertException("token stack not empty", Private::kFile, __LINE__);
}

void XMLDefTokenStack::ErrDepth_()
{
    Faulter::ThrowAssertException("depth < token count", Private::kFile, __LINE__);
}

XMLDefReaderImpl::XMLDefReaderImpl(Markwell::XMLReaderWrapper* reader)
    : XMLReaderImplBase(reader), m_pFieldDefQueue(std::make_unique<Private::FieldDefQueue>()),
      m_pAttributeMemo(std::make_unique<Private::XMLDefAttributeMemo>())
{}

namespace Private {

bool FieldDefQueue::Tags::Insert(const void* tag)
{
    const std::size_t mask = m_Slots.size() - 1;
    for (std::size_t slot = (reinterpret_cast<std::uintptr_t>(tag) >> 4) * 0x9E3779B97F4A7C15u >> 40 & mask;;
         slot = (slot + 1) & mask) {
        if (m_Slots[slot] == tag)
            return false;
        if (!m_Slots[slot]) {
            m_Slots[slot] = tag;
            if (++m_nCount * 2 > m_Slots.size())
                Grow();
            return true;
        }
    }
}

void FieldDefQueue::Tags::Grow()
{
    std::vector<const void*> old(m_Slots.size() * 2);
    old.swap(m_Slots);
    m_nCount = 0;
    for (const void* tag : old) {
        if (tag)
            Insert(tag);
    }
}

void FieldDefQueue::Tags::Clear()
{
    if (m_nCount == 0)
        return;
    std::fill(m_Slots.begin(), m_Slots.end(), nullptr);
    m_nCount = 0;
}

void FieldDefQueue::Wait(XMLDefReaderImpl& reader, SegmentImpl* into, Holdwell::AutoPtr<FieldDef>&& field)
{
    if (into != segment) {
        reader.EnterQueuedFieldDefs_(); // the waiting ones of another segment go first
        held = Holdwell::CoPtr<ISegment>(into, true);
        segment = into;
    }
    fields.push_back(std::move(field));
    reader.m_bFieldDefsWaiting = true;
}

} // namespace Private

void XMLDefReaderImpl::EnterQueuedFieldDefs_()
{
    if (!m_bFieldDefsWaiting)
        return;
    Private::FieldDefQueue& queue = *m_pFieldDefQueue;
    m_bFieldDefsWaiting = false;
    struct Done
    {
        Private::FieldDefQueue& queue;
        const int unwinding = std::uncaught_exceptions();
        ~Done()
        {
            // A field that failed to enter may be lent to a token that still stands:
            // the field stays until the read ends.
            if (std::uncaught_exceptions() > unwinding) {
                for (FieldDefPtr& field : queue.fields) {
                    if (!field.IsNull())
                        queue.parked.push_back(std::move(field));
                }
            }
            queue.fields.clear();
            queue.segment = nullptr;
            queue.held = nullptr;
        }
    } done{queue};
    String keep;          // the ID of a tag that does not lend its own
    FieldDefPtr namesake; // none, as the waiting ones were chosen
    queue.segment->ReserveNewRootFieldDefs_(queue.fields.size());
    // The queue's reference of each field becomes the tree's.
    for (FieldDefPtr& field : queue.fields) {
        const LightString tagID = field->GetTagIDView_(keep);
        if (!queue.segment->AddNewRootFieldDef_(std::move(field), tagID, namesake))
            Faulter::ThrowAssertException("a waiting field definition has no namesake", Private::kFile,
                                          __LINE__);
    }
}

void XMLDefReaderImpl::SetDefinitionSet(const DefinitionSetPtr& set)
{
    m_pDef = set;
    m_pDefImpl = Private::DownCast_<DefinitionSetImpl>(set.Get());
    m_bDefThreadSafe = m_pDefImpl && m_pDefImpl->IsThreadSafe();
}

XMLDefReaderImpl::~XMLDefReaderImpl() = default;

void XMLDefReaderImpl::Reset()
{
    // The parse's end, also one that stopped on an error: what waits enters first, as
    // it would have at its start.
    EnterQueuedFieldDefs_();
    XMLReaderImplBase::Reset();
    m_TokenStack.Empty();
    m_IgnoredStack.Empty();
    m_ReadStates.clear();
    m_pAttributeMemo->Clear();
    Private::FieldDefQueue& queue = *m_pFieldDefQueue;
    queue.parked.clear(); // after the tokens that may have been lent them
    queue.tags.Clear();
    queue.tagsOf = nullptr;
    queue.twins = false;
}

// `parentDepth` is where the parent stands: 0 before the element's token is pushed,
// 1 after it.
void XMLDefReaderImpl::CheckPlace_(const XMLDefElement& element, int parentDepth) const
{
    const int open = m_TokenStack.Count() - parentDepth;
    if (element.place == XMLDefElement::Place::Root) {
        if (open > 0)
            Markwell::ErrMustBeRootElement(element.name);
        return;
    }
    if (open <= 0)
        Markwell::ErrInvalidRootElement(element.name);
    if (element.place != XMLDefElement::Place::Anywhere &&
        !AllowsParent(element, m_TokenStack.Peek(parentDepth), GetElement(parentDepth)))
        ErrParents(element);
}

// The front reader hands over the parser's bytes (StartElementBytes); a start tag in
// UTF-16 is made into them here.
void XMLDefReaderImpl::DoStartElement(const Markwell::XMLView& namespaceURI,
                                      const Markwell::XMLView& localName, const Markwell::XMLView& qName,
                                      Markwell::XMLAttributesPtr attributes)
{
    struct Name
    {
        std::u16string_view qName16, localName16, uri16;
        std::string qName = platform::ToUtf8(qName16), localName = platform::ToUtf8(localName16),
                    uri = platform::ToUtf8(uri16);
        platform::xml::Utf8Name Bytes() const { return {qName, localName, uri, qName16, localName16, uri16}; }
    };
    const Name element{Private::View(qName), Private::View(localName), Private::View(namespaceURI)};
    const int count = attributes ? attributes->Count() : 0;
    std::vector<Name> names;
    std::vector<std::string> values;
    names.reserve(static_cast<std::size_t>(count)); // the items point into both
    values.reserve(static_cast<std::size_t>(count));
    std::vector<platform::xml::Utf8Name> byteNames;
    byteNames.reserve(static_cast<std::size_t>(count));
    std::vector<platform::xml::Utf8Attributes::Item> items;
    for (int i = 0; i < count; ++i) {
        names.push_back(Name{Private::View(attributes->GetQName(i))});
        values.push_back(platform::ToUtf8(Private::View(attributes->GetValue(i))));
        byteNames.push_back(names.back().Bytes());
        items.push_back({&byteNames.back(), values.back()});
    }
    // The name made here lives for this call only: the token keeps no name object.
    StartBytes_(element.Bytes(), platform::xml::Utf8Attributes(items.data(), count), nullptr);
}

void XMLDefReaderImpl::StartElementBytes(const platform::xml::Utf8Name& name,
                                         const platform::xml::Utf8Attributes& attributes)
{
    StartBytes_(name, attributes, &name);
}

void XMLDefReaderImpl::StartBytes_(const platform::xml::Utf8Name& name,
                                   const platform::xml::Utf8Attributes& attributes, const void* startName)
{
    const XMLDefElement* element = XMLDefElements::Find(name);
    if (m_bFieldDefsWaiting && !(element && element->keepsFieldDefsWaiting)) [[unlikely]]
        EnterQueuedFieldDefs_();
    if (element) {
        m_pStartName = startName; // for the token, which is opened during the start
        struct Reset
        {
            const void*& name;
            ~Reset() { name = nullptr; }
        } reset{m_pStartName};
        if (element->registeredStart)
            StartRegistered_(*element, attributes);
        else
            StartElement_(*element, attributes);
    } else {
        StartUnknown_(Markwell::XMLView(name.qName16.data(), static_cast<int>(name.qName16.size())));
    }
}

void XMLDefReaderImpl::StartElement_(const XMLDefElement& element,
                                     const platform::xml::Utf8Attributes& attributes)
{
    CheckPlace_(element, 0);
    // The start runs before the token stands, under its parent at the top.
    if (element.start) {
        m_pStarting = &m_TokenStack.Next();
        try {
            element.start(*this, element, attributes);
        } catch (...) {
            m_TokenStack.ClearNext();
            throw;
        }
    }
    m_TokenStack.Open(XMLDefElements::Name(element), &element, m_pStartName);
}

void XMLDefReaderImpl::EndToken_(const XMLDefElement* element)
{
    if (m_bFieldDefsWaiting && !(element && element->keepsFieldDefsWaiting)) [[unlikely]]
        EnterQueuedFieldDefs_();
    if (!element || !element->end) {
        m_TokenStack.Drop();
        return;
    }
    XMLDefToken& token = m_TokenStack.Pop(); // its end sees the parent at the top
    try {
        element->end(*this, token);
    } catch (...) {
        m_TokenStack.EndPopped();
        throw;
    }
    m_TokenStack.EndPopped();
}

// The token goes first: a registered element that fails its checks still matches its
// closing tag.
void XMLDefReaderImpl::StartRegistered_(const XMLDefElement& element,
                                        const platform::xml::Utf8Attributes& attributes)
{
    m_TokenStack.Open(XMLDefElements::Name(element), &element, m_pStartName);
    CheckPlace_(element, 1);
    if (!element.start)
        return;
    // A start that fails leaves its token standing, without object.
    XMLDefTokenObject& held = m_TokenStack.TopHeld();
    m_pStarting = &held;
    try {
        element.start(*this, element, attributes);
    } catch (...) {
        held = XMLDefTokenObject();
        throw;
    }
}

void XMLDefReaderImpl::StartUnknown_(const Markwell::XMLView& qName)
{
    const String name(qName);
    const bool outermost = m_IgnoredStack.IsEmpty();
    m_TokenStack.OpenIgnored(name);
    m_IgnoredStack.Push(Markwell::XMLToken(name));
    if (outermost)
        Warning(Private::LoadStringW(Private::IDS_WARN_ELEMENT_IGNORED, "IDS_WARN_ELEMENT_IGNORED").c_str(),
                name.SQuote());
}

void XMLDefReaderImpl::DoEndElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                    const Markwell::XMLView& qName)
{
    // Mostly the end tag closes the top token, whose entry is then the tag's (null
    // for a name the format does not know). Names are registered once each and a
    // known element's token carries its name: the tag closes such a token exactly when
    // it is the name of the token's entry, which is compared without a look-up; only
    // a tag that closes no known element's token is looked up.
    const bool open = !m_TokenStack.IsEmpty();
    const XMLDefElement* top = open ? GetElement(0) : nullptr;
    const bool closesTop =
        top ? SameText(XMLDefElements::Name(*top), qName) : open && m_TokenStack.Peek(0) == qName;
    const XMLDefElement* ending = closesTop ? top : XMLDefElements::Find(qName);
    if (ending && ending->registeredEnd) {
        EndRegistered_(*ending);
        return;
    }
    if (m_TokenStack.IsEmpty())
        Markwell::ErrElementNotOpen(qName);
    if (!closesTop)
        Markwell::ErrElementNotClosed(m_TokenStack.Peek(0).GetName());
    if (!m_IgnoredStack.IsEmpty()) {
        if (!(m_IgnoredStack.Peek(0) == qName))
            Markwell::ErrElementNotClosed(m_IgnoredStack.Peek(0).GetName());
        m_IgnoredStack.Pop();
    }
    EndToken_(ending);
}

void XMLDefReaderImpl::EndElementBytes(const platform::xml::Utf8Name& name)
{
    // The name object is the parser's one for this name for the whole parse, and the
    // stack lives for one parse: the same object is the same name, and the top token's
    // entry is the tag's. Inside an ignored element the tag goes the general way, which
    // also checks it against the ignored stack.
    if (!m_TokenStack.IsEmpty() && m_IgnoredStack.IsEmpty()) {
        const XMLDefToken& top = m_TokenStack.Peek(0);
        if (top.GetStartName() == &name && top.GetElement()) [[likely]] {
            EndToken_(top.GetElement());
            return;
        }
    }
    const auto view = [](std::u16string_view text) {
        return Markwell::XMLView(text.data(), static_cast<int>(text.size()));
    };
    DoEndElement(view(name.uri16), view(name.localName16), view(name.qName16));
}

void XMLDefReaderImpl::EndRegistered_(const XMLDefElement& element)
{
    const Markwell::XMLView name(element.name);
    if (m_TokenStack.IsEmpty())
        Markwell::ErrElementNotOpen(name);
    if (!(m_TokenStack.Peek(0) == name))
        Markwell::ErrElementNotClosed(m_TokenStack.Peek(0).GetName());
    EndToken_(&element);
}

void XMLDefReaderImpl::DoCharacters(const Markwell::XMLView& text)
{
    if (m_TokenStack.IsEmpty())
        return;
    const XMLDefElement* element = GetElement(0);
    if (element && element->characters)
        element->characters(*this, m_TokenStack.Peek(0), text);
}

// ---- reports ----------------------------------------------------------------------------

namespace {

Textura::StringT<char16_t> Quoted(const Textura::LightStringT<char16_t>& text)
{
    return Textura::StringT<char16_t>(text).SQuote();
}

} // namespace

#define KELMARDEF_RAISE(id, ...) Private::ThrowResourceError(Private::id, #id, __VA_ARGS__)

void XMLDefReaderImpl::ErrInvalidDelimiterRule(const LightString& id) const
{
    KELMARDEF_RAISE(IDS_ERR_INVALID_DELIMITER_RULE, Quoted(id));
}

void XMLDefReaderImpl::ErrInvalidFieldDef(const LightString& segmentID, const LightString& tagID) const
{
    KELMARDEF_RAISE(IDS_ERR_INVALID_FIELDDEF, Quoted(segmentID), Quoted(tagID));
}

void XMLDefReaderImpl::ErrInvalidIndexSection(const LightString& id) const
{
    KELMARDEF_RAISE(IDS_ERR_INVALID_INDEX_SECTION, Quoted(id));
}

void XMLDefReaderImpl::ErrInvalidSegment(const LightString& id) const
{
    KELMARDEF_RAISE(IDS_ERR_INVALID_SEGMENT, Quoted(id));
}

void XMLDefReaderImpl::ErrInvalidShortCut(const LightString& shortcut) const
{
    KELMARDEF_RAISE(IDS_ERR_INVALID_SHORTCUT, Quoted(shortcut));
}

void XMLDefReaderImpl::ErrInvalidTag(const LightString& id) const
{
    KELMARDEF_RAISE(IDS_ERR_INVALID_TAG, Quoted(id));
}

void XMLDefReaderImpl::ErrInvalidIndexEntryType(const LightString& segmentID, const LightString& tagID,
                                                const LightString& sectionID) const
{
    KELMARDEF_RAISE(IDS_ERR_INVALID_INDEX_ENTRY, Quoted(segmentID), Quoted(tagID), Quoted(sectionID));
}

void XMLDefReaderImpl::ErrInvalidReversedSectionID(const LightString& sectionID,
                                                   const LightString& missingID) const
{
    KELMARDEF_RAISE(IDS_ERR_INVALID_REVERSED_ID, Quoted(sectionID), Quoted(missingID));
}

void XMLDefReaderImpl::ErrMisplacedSourceIndexes(const LightString& indexDefID) const
{
    KELMARDEF_RAISE(IDS_ERR_MISPLACED_SOURCE_INDEXES, Quoted(indexDefID));
}

void XMLDefReaderImpl::ErrInvalidViewRef(const LightString& viewID) const
{
    KELMARDEF_RAISE(IDS_ERR_INVALID_VIEWREF, Quoted(viewID));
}

void XMLDefReaderImpl::ErrIndexEntryDoubled(const LightString& segmentID, const LightString& tagID,
                                            const LightString& entryID) const
{
    KELMARDEF_RAISE(IDS_ERR_INDEX_ENTRY_DOUBLED, Quoted(entryID), Quoted(tagID), Quoted(segmentID));
}

void XMLDefReaderImpl::ErrInvalidVirtualIndexTerm(const LightString& sectionID,
                                                  const LightString& segmentID) const
{
    KELMARDEF_RAISE(IDS_ERR_VIRTUAL_INDEX_TERM_IS_EMPTY, Quoted(sectionID), Quoted(segmentID));
}

#undef KELMARDEF_RAISE

} // namespace KelmarDef
