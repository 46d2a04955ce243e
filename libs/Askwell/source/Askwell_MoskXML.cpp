#include "Askwell_MoskXML.h"

#include "Askwell_QueryParam.h"
#include "Askwell_RequestXML.h"
#include "Askwell_Sets.h"

#include <Faulter_Errors.h>
#include <Faulter_Exceptions.h>
#include <Textura_Functions.h>
#include <ZEPT_TextUtils.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlreader.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace Askwell {
namespace MoskXML {

namespace {

const char kSource[] = "Askwell_MoskXML";

constexpr char16_t kDynamicRequest[] = u"DynamicRequest";
constexpr char16_t kDynamicRequestResults[] = u"DynamicRequestResults";
constexpr char16_t kParams[] = u"Params";
constexpr char16_t kProperty[] = u"Property";
constexpr char16_t kString[] = u"String";
constexpr char16_t kUnsupportedInterface[] = u"UnsupportedInterface";
constexpr char16_t kName[] = u"Name";
constexpr char16_t kType[] = u"Type";
constexpr char16_t kValue[] = u"Value";
constexpr char16_t kDataset[] = u"Dataset";
constexpr char16_t kStringset[] = u"Stringset";
constexpr char16_t kPropertyset[] = u"Propertyset";

using Textura::LightStringT;
using Text = Textura::StringT<char16_t>;
using RequestXML::Is;
using RequestXML::QueryValue;
using RequestXML::ValueKind;

// A name constant as a view whose length is known without counting: a written
// property names four of them.
template <std::size_t N>
LightStringT<char16_t> View(const char16_t (&name)[N])
{
    return LightStringT<char16_t>(name, static_cast<int>(N - 1));
}

// The type names of categories 0 to 5.
const LightStringT<char16_t> kScalarTypes[] = {View(u"Null"),  View(u"String"), View(u"Integer"),
                                               View(u"Float"), View(u"Bool"),   View(u"DateTime")};

// ---- writing -------------------------------------------------------------------------------

void WriteProperties(RequestXML::Writer& out, const Holdwell::CoPtrC<ZEPT::IProperties>& properties);

void WriteRow(RequestXML::Writer& out, const Holdwell::CoPtrC<ZEPT::IProperties>& row,
              const LightStringT<char16_t>& name)
{
    out.Open(View(kProperty), name);
    out.Attribute(View(kType), View(kPropertyset));
    if (row) // a row the set never filled is written empty
        WriteProperties(out, row);
    out.Close();
}

// A hexadecimal text laid out from its bytes as the writer escapes that text: every CR LF
// as the two references, and the digits as they stand.
class HexTextLayout : public vosk::IXMLAttributeLayout
{
public:
    explicit HexTextLayout(const ZEPT::ByteArray& bytes) : m_Bytes(bytes) {}

    std::size_t GetLength() const override { return ZEPT::EncodedHexLength(Count_(), kLineEnd.size()); }
    void Lay(char* to) const override
    {
        ZEPT::EncodeHexAsciiInto(m_Bytes.GetData(), Count_(), kLineEnd.data(), kLineEnd.size(), to);
    }

private:
    static constexpr std::string_view kLineEnd = "&#13;&#10;";

    std::size_t Count_() const { return static_cast<std::size_t>(m_Bytes.Count()); }

    const ZEPT::ByteArray& m_Bytes;
};

void WriteProperty(RequestXML::Writer& out, const Text& name, const QueryValue& value)
{
    const ValueKind kind(value);
    if (kind.kind == ValueKind::kNull)
        return;
    const LightStringT<char16_t> property(name.c_str(), name.Length());
    out.Open(View(kProperty), property);
    out.Attribute(View(kName), property);
    switch (kind.kind) {
    case ValueKind::kScalar:
        out.Attribute(View(kType), kScalarTypes[kind.category]);
        out.Attribute(View(kValue), ValueText(value));
        break;
    case ValueKind::kBytes: {
        ZEPT::ByteArray scratch;
        Text hex;
        ZEPT::EncodeHex(RequestXML::BytesOf(value, scratch), hex);
        out.Attribute(View(kType), View(u"ByteArray"));
        out.Attribute(View(kValue), hex);
        break;
    }
    case ValueKind::kHexText:
        out.Attribute(View(kType), kScalarTypes[ZEPT::vcString]);
        out.LaidOutAttribute(View(kValue), HexTextLayout(kind.hexText->GetBytes()));
        break;
    case ValueKind::kDataset:
        out.Attribute(View(kType), View(kDataset));
        for (; !kind.dataset->AtEnd(); kind.dataset->Next())
            WriteRow(out, kind.dataset->Peek(), property);
        break;
    case ValueKind::kStringset:
        out.Attribute(View(kType), View(kStringset));
        for (; !kind.strings->AtEnd(); kind.strings->Next()) {
            out.Open(View(kString), property);
            out.Attribute(View(kValue), kind.strings->Peek());
            out.Close();
        }
        break;
    case ValueKind::kProperties:
        out.Attribute(View(kType), View(kPropertyset));
        WriteProperties(out, Holdwell::CoPtrC<ZEPT::IProperties>(kind.properties));
        break;
    case ValueKind::kInterface:
        out.Attribute(View(kType), LightStringT<char16_t>());
        out.Open(View(kUnsupportedInterface), property);
        out.Close();
        break;
    default:
        out.Attribute(View(kType), LightStringT<char16_t>());
        out.Attribute(View(kValue), ValueText(value));
        break;
    }
    out.Close();
}

void WriteProperties(RequestXML::Writer& out, const Holdwell::CoPtrC<ZEPT::IProperties>& properties)
{
    for (ZEPT::Iterator_Pair_Prop it = properties->PropertiesBegin(); !it.AtEnd(); it.Next()) {
        const ZEPT::Pair_Prop& pair = it.c_At();
        WriteProperty(out, pair.first, pair.second);
    }
}

// ---- reading -------------------------------------------------------------------------------

// The type names a property may have: the simple ones, then those of the containers
// (which the readers tell by this order).
enum class TypeName
{
    kUnknown,
    kNull,
    kString,
    kInteger,
    kFloat,
    kBool,
    kDateTime,
    kByteArray,
    kStringset,
    kDataset,
    kPropertyset,
};

// A simple type name written otherwise than the writer writes it: the simple names are
// identifiers, which ASCII letters name ignoring case. Out of line, as rare.
[[gnu::noinline, gnu::cold]] TypeName SimpleTypeIgnoringCase(std::string_view type)
{
    static constexpr std::pair<std::string_view, TypeName> kSimple[] = {
        {"Null", TypeName::kNull},           {"String", TypeName::kString}, {"Integer", TypeName::kInteger},
        {"Float", TypeName::kFloat},         {"Bool", TypeName::kBool},     {"DateTime", TypeName::kDateTime},
        {"ByteArray", TypeName::kByteArray},
    };
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; };
    for (const auto& [name, kind] : kSimple)
        if (name.size() == type.size() && std::equal(name.begin(), name.end(), type.begin(),
                                                     [&](char a, char b) { return upper(a) == upper(b); }))
            return kind;
    return TypeName::kUnknown;
}

// The type name by its length, then by its units: as the writer writes it, else a
// simple one ignoring case (the containers' names are exact).
inline TypeName TypeOf(std::string_view type)
{
    switch (type.size()) {
    case 4:
        if (Is(type, "Null"))
            return TypeName::kNull;
        if (Is(type, "Bool"))
            return TypeName::kBool;
        break;
    case 5:
        if (Is(type, "Float"))
            return TypeName::kFloat;
        break;
    case 6:
        if (Is(type, "String"))
            return TypeName::kString;
        break;
    case 7:
        if (Is(type, "Integer"))
            return TypeName::kInteger;
        if (Is(type, "Dataset"))
            return TypeName::kDataset;
        break;
    case 8:
        if (Is(type, "DateTime"))
            return TypeName::kDateTime;
        break;
    case 9:
        if (Is(type, "ByteArray"))
            return TypeName::kByteArray;
        if (Is(type, "Stringset"))
            return TypeName::kStringset;
        break;
    case 11:
        if (Is(type, "Propertyset"))
            return TypeName::kPropertyset;
        break;
    default:
        break;
    }
    return SimpleTypeIgnoringCase(type);
}

// A byte array decoded by `decode` into the value itself, which the text then needs no
// copy for; false for a text that does not decode, the value then holding what was
// decoded (the readers raise, and read it no more). Inline, as the readers of the other
// types are, so that a row's byte array calls the decoder alone.
template <class Decode>
[[gnu::always_inline]] inline bool ReadBytes(QueryValue& value, Decode decode)
{
    try {
        decode(RequestXML::NewPayload<ZEPT::ByteArray>(value));
    } catch (const Faulter::InformativeException&) {
        return false;
    }
    return true;
}

// A simple value of its type from its text widened: a Bool, and a value of any text
// but ASCII (which the writer never writes) or of an integer that is not plain
// decimals. Out of line and cold, so that the paths the rows run stay together.
[[gnu::noinline, gnu::cold]] bool ReadWideValue(TypeName type, std::string_view text, QueryValue& value)
{
    const Markwell::WideText wide(text);
    switch (type) {
    case TypeName::kInteger:
        return RequestXML::ReadInteger(wide.View(), value);
    case TypeName::kFloat:
        return RequestXML::ReadFloat(wide.View(), value);
    case TypeName::kBool:
        return RequestXML::ReadBool(wide.View(), value);
    case TypeName::kDateTime:
        return RequestXML::ReadDateTime(wide.View(), value);
    case TypeName::kByteArray:
        return ReadBytes(value, [&](ZEPT::ByteArray& payload) { ZEPT::DecodeHex(wide.View(), payload); });
    default:
        return false;
    }
}

// A simple value of its type from its text; false for a type that is no simple one or
// a text that does not read. The text is asked once whether it is ASCII (every text the
// writer writes), which the readers of narrow text then read from its bytes; anything
// else goes to ReadWideValue, one path apart for all of them. Inline where a property
// starts, which it is one call less for.
[[gnu::always_inline]] inline bool ReadSimpleValue(TypeName type, std::string_view text, QueryValue& value)
{
    if (type == TypeName::kString) {
        Markwell::SetWidened(RequestXML::NewPayload<Text>(value), text);
        return true;
    }
    if (type == TypeName::kNull) {
        value = QueryValue();
        return true;
    }
    if (type == TypeName::kBool || !RequestXML::IsAscii(text)) [[unlikely]]
        return ReadWideValue(type, text, value);
    const LightStringT<char> ascii(text.data(), static_cast<int>(text.size()));
    switch (type) {
    case TypeName::kInteger: {
        long long number = 0;
        if (!RequestXML::ReadPlainDecimal(text.data(), text.data() + text.size(), number)) [[unlikely]]
            return ReadWideValue(type, text, value);
        RequestXML::SetInteger(number, value);
        return true;
    }
    case TypeName::kFloat: {
        Textura::StringIteratorT<char> reader(ascii.c_str(), ascii.Length());
        double number = 0;
        if (!reader._GetFloat(number))
            return false;
        value = QueryValue(number);
        return true;
    }
    case TypeName::kDateTime: {
        Chronel::DateTime moment;
        if (Chronel::ParseXMLDateTime(ascii, moment) != Chronel::DateTime::srOK)
            return false;
        value = QueryValue(moment);
        return true;
    }
    case TypeName::kByteArray:
        return ReadBytes(value, [&](ZEPT::ByteArray& payload) { ZEPT::DecodeHexAscii(ascii, payload); });
    default:
        return false;
    }
}

// Whether a name the parser gave is `expected`: by its object once one was found to be
// it (the parser keeps one object a name for the whole parse, see platform::xml::Utf8Name,
// and a reader reads one document), else by its bytes, which remembers the object.
template <std::size_t N>
[[gnu::always_inline]] inline bool IsKnown(const platform::xml::Utf8Name& name,
                                           const platform::xml::Utf8Name*& known, const char (&expected)[N])
{
    if (&name == known) [[likely]]
        return true;
    if (!Is(name.qName, expected))
        return false;
    known = &name;
    return true;
}

// The objects of the names the reader asks for at every property, as IsKnown finds them.
struct KnownNames
{
    const platform::xml::Utf8Name* property = nullptr;
    const platform::xml::Utf8Name* name = nullptr;
    const platform::xml::Utf8Name* type = nullptr;
    const platform::xml::Utf8Name* value = nullptr;
};

// The attributes of a property, as the writer puts them: "Name", "Type" and "Value",
// each where there is one, in this order, found by position; any other attributes are
// looked for by name. The names of an element's attributes differ, so that either
// way finds the same.
[[gnu::always_inline]] inline void FindPropertyAttributes(const platform::xml::Utf8Attributes& attributes,
                                                          KnownNames& known, std::string_view& name,
                                                          std::string_view& type, std::string_view& text)
{
    const int n = attributes.Count();
    int i = 0;
    if (i < n && IsKnown(attributes.Name(i), known.name, "Name"))
        name = attributes.Value(i++);
    if (i < n && IsKnown(attributes.Name(i), known.type, "Type"))
        type = attributes.Value(i++);
    if (i < n && IsKnown(attributes.Name(i), known.value, "Value"))
        text = attributes.Value(i++);
    if (i < n) [[unlikely]] {
        name = type = text = std::string_view();
        RequestXML::FindAttributes(attributes, "Name", name, "Type", type, "Value", text);
    }
}

// The name of an element as the errors give it.
Markwell::XMLView Wide(const platform::xml::Utf8Name& name)
{
    return Markwell::XMLView(name.qName16.data(), static_cast<int>(name.qName16.size()));
}

// An attribute value in an error text, widened only there.
[[noreturn, gnu::noinline]] void ErrInvalidValue(const char16_t* attribute, std::string_view value)
{
    Markwell::ErrInvalidAttributeValue(kProperty, attribute, Markwell::WidenedString(value));
}

} // namespace

// The reading both readers share: a stack of the open elements of the format, each with
// the container its children fill. Elements of other names are not pushed, so that
// their end tags find another element open. The parser's events come directly, as
// views (see Markwell::DirectXMLReader).
class XMLReader_Base : public Markwell::DirectXMLBytesReader<XMLReader_Base>
{
public:
    // The format keeps everything in attributes: text, the layout included, is passed
    // over before it is decoded.
    XMLReader_Base() { SetTextDelivery(kNoText); }

    void HandleStartElement(const platform::xml::Utf8Name& name,
                            const platform::xml::Utf8Attributes& attributes)
    {
        const bool first = !m_bStarted;
        m_bStarted = true;
        if (m_bValueOpen) [[unlikely]]
            OpenValue();
        if (IsKnown(name, m_Known.property, "Property")) {
            NotFirst(first, name);
            StartProperty(attributes);
        } else if (Is(name.qName, "String")) {
            StartString(first, name, attributes);
        } else if (Is(name.qName, "UnsupportedInterface")) {
            StartUnsupportedInterface(first, name);
        } else {
            StartOwnElement(first, name, attributes);
        }
    }
    void HandleEndElement(const platform::xml::Utf8Name& name) { EndElement(name); }
    // No text is delivered (see above).
    void HandleCharacters(std::string_view) {}
    void HandleEndElementWithText(std::string_view, const platform::xml::Utf8Name& name) { EndElement(name); }

private:
    void EndElement(const platform::xml::Utf8Name& name)
    {
        if (m_bValueOpen) [[likely]] {
            m_bValueOpen = false;
            if (IsKnown(name, m_Known.property, "Property")) [[likely]]
                return;
            OpenValue();
        }
        if (m_Open.empty()) [[unlikely]]
            Markwell::ErrElementNotOpen(Wide(name));
        const Open& open = m_Open.back();
        if (!IsName(name, open.name)) [[unlikely]]
            Markwell::ErrElementNotClosed(open.name);
        if (open.row)
            m_Rows.RowRead(*open.row);
        m_Open.pop_back();
    }

protected:
    // An open element and the container its `Property` children fill.
    struct Open
    {
        Open() = default;
        explicit Open(const char16_t* element) : name(element) {}
        Open(Open&&) noexcept = default;
        Open& operator=(Open&&) noexcept = default;
        // Inline where an element ends, as most hold no set: the compiler otherwise
        // calls it out of line for every element.
        [[gnu::always_inline]] ~Open() {}

        // The property set its children fill: `properties`, or the row.
        ZEPT::IEditProperties* Properties() const { return row ? row : properties.Get(); }

        const char16_t* name = nullptr; // one of the name constants above: compared by address
        Holdwell::CoPtr<ZEPT::IEditProperties> properties;
        Holdwell::CoPtr<IEditDataset> rows;
        Holdwell::CoPtr<IEditStringset> strings;
        // A row of a data set, held by the data set alone: the parent's `rows` holds
        // the data set while the row is open, and a second reference would be counted
        // up and down once per row.
        ZEPT::IEditProperties* row = nullptr;
    };

    // The root and the elements only one of the readers knows.
    virtual void StartOwnElement(bool first, const platform::xml::Utf8Name& name,
                                 const platform::xml::Utf8Attributes& attributes) = 0;
    // The element below which the top-level properties stand.
    virtual const char16_t* PropertiesParent() const = 0;

    // Whether the element's name is the name constant `name`: "Property", the name of
    // most end tags, by the parser's bytes, which one word compares; any other
    // by its UTF-16 units, without counting the constant first (a name read holds no NUL).
    static bool IsName(const platform::xml::Utf8Name& element, const char16_t* name)
    {
        if (name == kProperty)
            return Is(element.qName, "Property");
        const std::u16string_view units = element.qName16;
        std::size_t i = 0;
        for (; i < units.size(); ++i)
            if (units[i] != name[i])
                return false;
        return name[i] == 0;
    }

    static void NotFirst(bool first, const platform::xml::Utf8Name& name)
    {
        if (first) [[unlikely]]
            Markwell::ErrInvalidRootElement(Wide(name));
    }

    std::vector<Open> m_Open; // the innermost last; moved on and off without copies

private:
    // An item of a string set, out of line: most elements are properties.
    [[gnu::noinline]] void StartString(bool first, const platform::xml::Utf8Name& name,
                                       const platform::xml::Utf8Attributes& attributes)
    {
        NotFirst(first, name);
        if (m_Open.empty() || m_Open.back().name != kProperty)
            Markwell::ErrParentElementExpected(Wide(name), kProperty);
        Holdwell::CoPtr<IEditStringset>(m_Open.back().strings)
            ->Add(Markwell::WidenedString(RequestXML::AttributeBytes(attributes, "Value")));
        m_Open.push_back(Open{kString});
    }

    // The mark inside a property whose interface the writer could not write: read
    // with the property (see StartUntypedProperty), it only opens and closes.
    [[gnu::noinline, gnu::cold]] void StartUnsupportedInterface(bool first,
                                                                const platform::xml::Utf8Name& name)
    {
        NotFirst(first, name);
        if (m_Open.empty() || m_Open.back().name != kProperty)
            Markwell::ErrParentElementExpected(Wide(name), kProperty);
        m_Open.push_back(Open{kUnsupportedInterface});
    }

    // A `Property` element opened on the stack, which grows out of line.
    Open& PushProperty()
    {
        if (m_Open.size() == m_Open.capacity()) [[unlikely]]
            GrowOpen();
        Open& open = m_Open.emplace_back();
        open.name = kProperty;
        return open;
    }
    [[gnu::noinline, gnu::cold]] void GrowOpen() { m_Open.reserve(m_Open.capacity() * 2 + 8); }
    // The simple value open, on the stack as it would stand there: something met inside
    // it is to find it open, as its parent or as the element to close.
    [[gnu::noinline, gnu::cold]] void OpenValue()
    {
        m_bValueOpen = false;
        PushProperty();
    }

    // The property read last, in `m_Value`, becomes `name` of the parent's set, where
    // there is one. A row, made with the reader's keeper, keeps the name without a share
    // of its own (nothing is counted up for it, nor down when the row goes); any other
    // set takes a share of the cached name.
    void SetProperty(ZEPT::IEditProperties* properties, std::string_view name)
    {
        if (properties)
            properties->SetPropertySharedName(m_Names.Share(name), std::move(m_Value));
    }
    [[gnu::always_inline]] void SetRowProperty(ZEPT::IEditProperties* row, std::string_view name)
    {
        row->SetPropertyKeptName(m_Names.KeptName(name), std::move(m_Value));
    }

    // Defined out of the class: an inline function the compiler keeps in one piece,
    // where it moves the rare paths of any other away from those the rows run. The
    // rarer properties and the faults go to functions of their own.
    void StartProperty(const platform::xml::Utf8Attributes& attributes);
    [[gnu::noinline]] void StartContainer(TypeName type, ZEPT::IEditProperties* properties,
                                          std::string_view name);
    [[noreturn, gnu::noinline, gnu::cold]] void ErrNoRow(TypeName type, std::string_view typeView,
                                                         std::string_view text);
    [[gnu::noinline, gnu::cold]] void StartUntypedProperty(const platform::xml::Utf8Attributes& attributes,
                                                           std::string_view name, std::string_view text);

    bool m_bStarted = false;
    // A `Property` of a simple value is open, which has nothing to close and is not on
    // the stack: most elements are such, and their end tags follow at once.
    bool m_bValueOpen = false;
    KnownNames m_Known;
    RequestXML::NameKeeper m_Keeper;          // of the names of rows, made before them
    RequestXML::NameCache m_Names{&m_Keeper}; // the names of properties
    RequestXML::RowMaker m_Rows{&m_Keeper};
    QueryValue m_Value; // of the property read last, handed on as a rule
};

void XMLReader_Base::StartProperty(const platform::xml::Utf8Attributes& attributes)
{
    // The parent is a row or property set as a rule, whose name is asked first.
    if (m_Open.empty() || (m_Open.back().name != kProperty && m_Open.back().name != PropertiesParent()))
        [[unlikely]]
        Markwell::ErrParentElementExpected(kProperty, PropertiesParent(), kProperty);
    std::string_view nameView, typeView, text;
    FindPropertyAttributes(attributes, m_Known, nameView, typeView, text);
    if (typeView.empty()) [[unlikely]]
        return StartUntypedProperty(attributes, nameView, text);
    // The value is read, and a row checked, before the element opens; a set's element
    // then opens in its slot of the stack, which may move the parent's, and a simple
    // value's without one (m_bValueOpen).
    IEditDataset* const rows = m_Open.back().rows.Get();
    ZEPT::IEditProperties* const properties = m_Open.back().Properties();
    const TypeName type = TypeOf(typeView);
    if (rows) { // a row, added as the set itself
        if (type != TypeName::kPropertyset) [[unlikely]]
            ErrNoRow(type, typeView, text);
        Holdwell::CoPtr<ZEPT::IEditProperties> row = m_Rows.NewRow();
        ZEPT::IEditProperties* const made = row.Get();
        RequestXML::AddRow(*rows, std::move(row));
        PushProperty().row = made;
        return;
    }
    if (type >= TypeName::kStringset) [[unlikely]]
        return StartContainer(type, properties, nameView);
    // One value object takes each value in turn: every value read sets it, whatever
    // it held, and is handed on from it.
    if (!ReadSimpleValue(type, text, m_Value)) [[unlikely]]
        ErrInvalidValue(kValue, text);
    const bool inRow = m_Open.back().row != nullptr;
    m_bValueOpen = true;
    if (inRow)
        SetRowProperty(properties, nameView);
    else
        SetProperty(properties, nameView);
}

// A property with an empty "Type": the writer's form of a value it names no type for,
// an interface that is none of the three sets (with an empty "UnsupportedInterface"
// inside) or a value of another category (with its text). The first reads back as an
// interface value that holds no object, so that a set slot left empty arrives as no
// set, the second as its text. Without any "Type" the property is refused.
void XMLReader_Base::StartUntypedProperty(const platform::xml::Utf8Attributes& attributes,
                                          std::string_view name, std::string_view text)
{
    bool typed = false, valued = false;
    for (int i = 0; i < attributes.Count(); ++i) {
        typed = typed || Is(attributes.Name(i).qName, "Type");
        valued = valued || Is(attributes.Name(i).qName, "Value");
    }
    if (!typed)
        Markwell::ErrAttributeMissing(kProperty, kType);
    if (m_Open.back().rows) // a row is a property set
        ErrInvalidValue(kType, std::string_view());
    if (valued)
        ReadSimpleValue(TypeName::kString, text, m_Value);
    else
        m_Value = QueryValue(Holdwell::CoPtr<IUnknown>());
    m_bValueOpen = true;
    ZEPT::IEditProperties* const properties = m_Open.back().Properties();
    if (m_Open.back().row)
        SetRowProperty(properties, name);
    else
        SetProperty(properties, name);
}

// A property whose value is a set, which its children fill.
void XMLReader_Base::StartContainer(TypeName type, ZEPT::IEditProperties* properties, std::string_view name)
{
    Open& open = PushProperty();
    if (type == TypeName::kPropertyset) {
        open.properties = ZEPT::CreateEditProperties();
        m_Value = RequestXML::PropertiesValue(open.properties);
    } else if (type == TypeName::kStringset) {
        const Holdwell::CoPtr<IStringset> set = CreateMemoryStringset();
        open.strings = Holdwell::CoPtr<IEditStringset>(set);
        m_Value = QueryValue(set);
    } else {
        const Holdwell::CoPtr<IDataset> set = CreateMemoryDataset();
        open.rows = Holdwell::CoPtr<IEditDataset>(set);
        m_Value = QueryValue(set);
    }
    SetProperty(properties, name);
}

// A row of a data set must be a property set; a row of another kind would fail only
// when a reader of the data set met it, far from here. A simple value that does not
// read is the fault named first.
void XMLReader_Base::ErrNoRow(TypeName type, std::string_view typeView, std::string_view text)
{
    if (type < TypeName::kStringset && !ReadSimpleValue(type, text, m_Value))
        ErrInvalidValue(kValue, text);
    ErrInvalidValue(kType, typeView);
}

class XMLReader_DynamicRequest : public XMLReader_Base
{
public:
    explicit XMLReader_DynamicRequest(Holdwell::CoPtr<IDynamicRequest> request)
        : m_pRequest(std::move(request))
    {}

protected:
    void StartOwnElement(bool first, const platform::xml::Utf8Name& element,
                         const platform::xml::Utf8Attributes& attributes) override
    {
        if (Is(element.qName, "DynamicRequest")) {
            if (!first)
                Markwell::ErrMustBeRootElement(Wide(element));
            const Text name = Markwell::WidenedString(RequestXML::AttributeBytes(attributes, "Name"));
            if (name.IsEmpty())
                Markwell::ErrAttributeMissing(kDynamicRequest, kName);
            m_pRequest->SetName(name);
            m_Open.push_back(Open{kDynamicRequest});
        } else if (Is(element.qName, "Params")) {
            NotFirst(first, element);
            if (m_Open.empty() || m_Open.back().name != kDynamicRequest)
                Markwell::ErrParentElementExpected(Wide(element), kDynamicRequest);
            Open open{kParams};
            open.properties = ZEPT::CreateEditProperties();
            m_pRequest->SetParams(open.properties);
            m_Open.push_back(std::move(open));
        }
    }
    const char16_t* PropertiesParent() const override { return kParams; }

private:
    Holdwell::CoPtr<IDynamicRequest> m_pRequest;
};

class XMLReader_DynamicRequestResults : public XMLReader_Base
{
public:
    explicit XMLReader_DynamicRequestResults(Holdwell::CoPtr<ZEPT::IEditProperties> results)
        : m_pResults(std::move(results))
    {}

protected:
    void StartOwnElement(bool first, const platform::xml::Utf8Name& name,
                         const platform::xml::Utf8Attributes&) override
    {
        if (!Is(name.qName, "DynamicRequestResults"))
            return;
        if (!first)
            Markwell::ErrMustBeRootElement(Wide(name));
        Open open{kDynamicRequestResults};
        open.properties = m_pResults;
        m_Open.push_back(std::move(open));
    }
    const char16_t* PropertiesParent() const override { return kDynamicRequestResults; }

private:
    Holdwell::CoPtr<ZEPT::IEditProperties> m_pResults;
};

void WriteDynamicRequestToXML(Holdwell::CoPtr<vosk::IXMLWriteStream> stream,
                              Holdwell::CoPtrC<IDynamicRequest> request)
{
    RequestXML::Writer out(std::move(stream));
    const Text name = request->GetName();
    out.StartDocument();
    out.Open(kDynamicRequest, name);
    out.Attribute(kName, name);
    if (const Holdwell::CoPtrC<ZEPT::IProperties> params = request->GetParams()) {
        out.Open(kParams, name);
        WriteProperties(out, params);
        out.Close();
    }
    out.Close();
}

void WriteDynamicRequestResultsToXML(Holdwell::CoPtr<vosk::IXMLWriteStream> stream,
                                     Holdwell::CoPtrC<IDynamicRequest> request)
{
    const Holdwell::CoPtrC<ZEPT::IProperties> results = request->GetResults();
    if (!results)
        return;
    RequestXML::Writer out(std::move(stream));
    out.StartDocument();
    out.Open(kDynamicRequestResults, request->GetName());
    WriteProperties(out, results);
    out.Close();
}

void ReadDynamicRequestFromXML(Holdwell::CoPtr<IDynamicRequest> request,
                               const Textura::LightStringT<char>& xml)
{
    RequestXML::ReadWith<XMLReader_DynamicRequest>(kSource, "!pRequest.IsEmpty()", request, xml, request);
}

void ReadDynamicRequestResultsFromXML(Holdwell::CoPtr<ZEPT::IEditProperties> results,
                                      Holdwell::CoPtrC<IDynamicRequest>,
                                      const Textura::LightStringT<char>& xml)
{
    RequestXML::ReadWith<XMLReader_DynamicRequestResults>(kSource, "!pResults.IsEmpty()", results, xml,
                                                          results);
}

} // namespace MoskXML
} // namespace Askwell
