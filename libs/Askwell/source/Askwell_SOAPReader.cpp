#include "Askwell_SOAP.h"

#include "Askwell_QueryParam.h"
#include "Askwell_RequestXML.h"
#include "Askwell_SOAPNames.h"
#include "Askwell_Sets.h"

#include <Faulter_Errors.h>
#include <Holdwell_RefObject.h>
#include <Squeezel_Mime64Coder.h>
#include <Textura_Functions.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlreader.h>
#include <platform/bytes.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Askwell {
namespace SOAP {

// The simple types of "xsi:type", and none for an element without type.
enum class SimpleKind : unsigned char
{
    kUntyped,
    kString,
    kInt,
    kDouble,
    kBoolean,
    kDateTime,
    kBase64,
};

// The value of an element whose kind is not settled before its end: a typed simple
// value, or an element without type that becomes a string, or a property set once a
// child arrives. The reader recognises it among the values by its interface.
class SimpleTypeNode : public Holdwell::UnknownImplBase
{
public:
    explicit SimpleTypeNode(SimpleKind type) : m_Type(type) {}

    SimpleKind m_Type;
    // The value of the element's text (m_bText): the reader takes a simple element's
    // text joined, in one piece, which comes with the element's end, where it makes
    // the value at once, or is followed by a child, when it is made here. An element
    // without text takes the value of no text at its end.
    RequestXML::QueryValue m_Value;
    bool m_bText = false;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;
    void Destroy_() override { delete this; }
};

} // namespace SOAP
} // namespace Askwell

PLATFORM_DEFINE_UUID(Askwell::SOAP::SimpleTypeNode, 0x5C0A9E41, 0x7B3D, 0x4F12, 0x9A, 0x6E, 0x2D, 0x81, 0xC4,
                     0x3B, 0x07, 0xF5);

namespace Askwell {
namespace SOAP {

HRESULT SimpleTypeNode::QueryInterface_(REFIID iid, void** object)
{
    if (iid == uuidT<SimpleTypeNode>::uuid()) {
        AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

namespace {

const char kSource[] = "Askwell_SOAPReader";

using Markwell::XMLView;
using RequestXML::Is;
using RequestXML::QueryValue;
using Text = Textura::StringT<char16_t>;

constexpr char16_t kProperties[] = u"{Properties}";
constexpr char16_t kStringset[] = u"{Stringset}";

// The parser's bytes are compared as they stand (the readers look at every element's
// namespace, name and attributes).
using Bytes = std::string_view;
using platform::xml::Utf8Attributes;
using platform::xml::Utf8Name;

[[gnu::always_inline]] inline bool Same(Bytes a, Bytes b)
{
    return a.size() == b.size() && RequestXML::SameUnits(a.data(), b.data(), a.size());
}
template <std::size_t N>
[[gnu::always_inline]] inline bool Same(Bytes a, const NameBytes<N>& b)
{
    return Same(a, b.View());
}
template <std::size_t N>
[[gnu::always_inline]] inline bool StartsWith(Bytes a, const NameBytes<N>& prefix)
{
    return a.size() >= N - 1 && RequestXML::SameUnits(a.data(), prefix.text, N - 1);
}

// Whether the namespace is the envelope's: it holds "soap-envelope", ignoring case
// as the user's collator does. A namespace of printable ASCII characters is decided
// by their ASCII case alone, which gives the collator's answer for this word (none of
// its letters has a case mapping or contraction beyond ASCII in any locale, and no
// printable character is ignorable), without building the collator's tables; any
// other goes to the collator, which also folds characters such as U+017F to ASCII.
bool InEnvelopeNamespace(const XMLView& uri)
{
    static constexpr char16_t kWord[] = u"soap-envelope";
    constexpr int kLength = 13;
    const char16_t* units = uri.c_str();
    const int n = uri.Length();
    if (!std::all_of(units, units + n, [](char16_t c) { return c >= 0x20 && c < 0x7F; }))
        return Textura::ContainsIC(units, n, kWord, kLength);
    const auto lower = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c | 0x20) : c;
    };
    for (int i = 0; i + kLength <= n; ++i) {
        int k = 0;
        while (k < kLength && lower(units[i + k]) == kWord[k])
            ++k;
        if (k == kLength)
            return true;
    }
    return false;
}

// "xmlns", a default namespace declaration.
bool IsDefaultNamespace(const Utf8Name& name)
{
    return RequestXML::Is(name.qName, "xmlns");
}

// Whether the text holds only white space. Most text events of a document are the
// line end and indentation between two elements: a line feed and runs of spaces are
// passed over four units at a time. The others are values, which as a rule begin
// with an ASCII character that is no space, or with a Latin-1 letter (U+00C0 to
// U+00FF, none of them a space: the parser hands over the text after an entity
// reference or an accented letter as a text of its own), and so end the test at
// once; whatever else there is goes to Textura's test.
bool OnlySpaces(const XMLView& text)
{
    constexpr std::uint64_t kFourSpaces = 0x0020002000200020ull;
    const char16_t* p = text.c_str();
    const char16_t* end = p + text.Length();
    if (p < end && *p == u'\n')
        ++p;
    for (std::uint64_t four; end - p >= 4; p += 4) {
        std::memcpy(&four, p, sizeof four);
        if (four != kFourSpaces)
            break;
    }
    while (p < end && *p == u' ')
        ++p;
    if (p == end)
        return true;
    if ((*p < 0x80 && !Textura::IsSpace(*p)) || (*p >= 0xC0 && *p <= 0xFF))
        return false;
    return Textura::ContainsOnlySpaces(p, static_cast<int>(end - p));
}

// The simple type of a type name, kUntyped for any other name. The length picks the
// names that may match, so that a type is compared once to three times.
SimpleKind SimpleType(Bytes type)
{
    switch (type.size()) {
    case std::size(kXsdInt) - 1:
        return Same(type, NameBytes(kXsdInt)) ? SimpleKind::kInt : SimpleKind::kUntyped;
    case std::size(kXsdString) - 1:
        static_assert(sizeof kXsdDouble == sizeof kXsdString && sizeof kXsdBase64 == sizeof kXsdString);
        if (Same(type, NameBytes(kXsdString)))
            return SimpleKind::kString;
        if (Same(type, NameBytes(kXsdDouble)))
            return SimpleKind::kDouble;
        return Same(type, NameBytes(kXsdBase64)) ? SimpleKind::kBase64 : SimpleKind::kUntyped;
    case std::size(kXsdBoolean) - 1:
        return Same(type, NameBytes(kXsdBoolean)) ? SimpleKind::kBoolean : SimpleKind::kUntyped;
    case std::size(kXsdDateTime) - 1:
        return Same(type, NameBytes(kXsdDateTime)) ? SimpleKind::kDateTime : SimpleKind::kUntyped;
    default:
        return SimpleKind::kUntyped;
    }
}

// The rare kinds of a simple value, out of line and apart from the reading of the
// common ones: a boolean, and the value a text that is no value of its type gives.
[[gnu::noinline, gnu::cold]] void ReadBoolValue(Bytes text, QueryValue& value)
{
    if (!RequestXML::ReadBool(Markwell::WideText(text).View(), value))
        value = QueryValue(false);
}
[[gnu::noinline, gnu::cold]] void SetDefaultValue(SimpleKind type, QueryValue& value)
{
    switch (type) {
    case SimpleKind::kInt:
        value = QueryValue(0);
        break;
    case SimpleKind::kDouble:
        value = QueryValue(0.0);
        break;
    default:
        value = QueryValue(Chronel::DateTime());
        break;
    }
}

// The typed value of a simple element's text; an element without type gives a string.
// Inline in the element's end, which makes nearly every value. Every kind sets `value`
// whatever it held, so that one value may take one after the other.
[[gnu::always_inline]] inline void SetFinalValue(SimpleKind type, Bytes text, QueryValue& value)
{
    switch (type) {
    case SimpleKind::kUntyped:
    case SimpleKind::kString:
        Markwell::SetWidened(RequestXML::NewPayload<Text>(value), text);
        break;
    case SimpleKind::kInt:
        if (!RequestXML::ReadInteger(text, value)) [[unlikely]]
            SetDefaultValue(type, value);
        break;
    case SimpleKind::kDouble:
        if (!RequestXML::ReadFloat(text, value)) [[unlikely]]
            SetDefaultValue(type, value);
        break;
    case SimpleKind::kBoolean:
        ReadBoolValue(text, value);
        break;
    case SimpleKind::kDateTime:
        if (!RequestXML::ReadDateTime(text, value)) [[unlikely]]
            SetDefaultValue(type, value);
        break;
    case SimpleKind::kBase64: {
        // The text is decoded into the value's own array.
        ZEPT::ByteArray& bytes = RequestXML::NewPayload<ZEPT::ByteArray>(value);
        Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
        coder.Decode(text.data(), static_cast<int>(text.size()), bytes); // no prefix: no bytes
        break;
    }
    }
}
[[gnu::always_inline]] inline QueryValue FinalValue(SimpleKind type, Bytes text)
{
    QueryValue value;
    SetFinalValue(type, text, value);
    return value;
}

// The kinds of the value elements of rows met so far. A data set's rows repeat the same
// elements: the same name, as the same object of the parser's (a name object stays as
// it is for the whole parse), with the same attribute, "xsi:type", and type. An element
// with at most one attribute whose value is short is known by the objects of its name
// and its attribute's name, and by that value; its kind is what the attributes and the
// namespace of its first one gave, so that the elements of later rows are not looked
// at again. The elements of a row come in the order of the row before: each kind
// remembers the one found after it, which is tried first. A kind also holds its
// element's name as a property name, for the values of its elements that wait (see
// RowValues).
class ValueKinds
{
public:
    static constexpr int kMaxKinds = 16;

    ValueKinds()
    {
        for (int i = 0; i < kMaxKinds; ++i) {
            m_Kinds[i].index = static_cast<std::uint8_t>(i);
            m_Kinds[i].next = &m_Kinds[0];
        }
    }
    ValueKinds(const ValueKinds&) = delete;
    ValueKinds& operator=(const ValueKinds&) = delete;

    // The kind of the element that followed the last one found, when it is this one (an
    // element without type: kUntyped); false for any other.
    [[gnu::always_inline]] bool FindNext(const Utf8Name& name, const Utf8Attributes& attributes,
                                         SimpleKind& type)
    {
        Kind* next = m_pLast->next;
        if (!Holds(*next, name, attributes))
            return false;
        m_pLast = next;
        type = next->type;
        return true;
    }
    // Any other known element, which becomes the last one found.
    bool Find(const Utf8Name& name, const Utf8Attributes& attributes, SimpleKind& type)
    {
        for (int i = 0; i < m_nCount; ++i) {
            if (Holds(m_Kinds[i], name, attributes)) {
                Follow(m_Kinds[i]);
                type = m_Kinds[i].type;
                return true;
            }
        }
        return false;
    }
    // Remembers the kind of an element that was read, one with at most one attribute
    // whose value has room, as the last one found. The first kMaxKinds kinds are kept,
    // and stay: the elements of others are read each time.
    void Add(const Utf8Name& name, const Utf8Attributes& attributes, SimpleKind type,
             RequestXML::NameKeeper& keeper)
    {
        const int count = attributes.Count();
        if (m_nCount == kMaxKinds || count > 1 || (count == 1 && attributes.Value(0).size() > kRoom))
            return;
        Kind& kind = m_Kinds[m_nCount++];
        kind.name = &name;
        kind.attributes = count;
        kind.attribute = count == 1 ? &attributes.Name(0) : nullptr;
        kind.length = count == 1 ? attributes.Value(0).size() : 0;
        for (std::size_t k = 0; k < kind.length; ++k)
            kind.value[k] = attributes.Value(0)[k];
        kind.type = type;
        kind.propertyName.Set(Markwell::WidenedString(name.localName));
        keeper.Keep(kind.propertyName.Text());
        Follow(kind);
    }
    // Forgets every kind: none of their elements' values waits.
    void Clear()
    {
        for (Kind& kind : m_Kinds) {
            kind.propertyName.Drop();
            kind.name = nullptr;
            kind.next = &m_Kinds[0];
        }
        m_nCount = 0;
        m_pLast = &m_Kinds[0];
    }

    // The kind found last, whose element's value is to wait with it.
    int Last() const { return m_pLast->index; }
    // Whether the kind found last is of an element of this name, and names its property.
    bool LastNames(const Utf8Name& name) const { return m_pLast->name == &name; }
    // The name of the kind `i`, valid while it stands, with one share of its block taken
    // for the caller to hand on (see RequestXML::SharedName).
    [[gnu::always_inline]] const Textura::StringT<char16_t>& Share(int i)
    {
        return m_Kinds[i].propertyName.Share();
    }
    // The name of the kind `i`, valid while it stands, which the keeper given to Add keeps.
    const Textura::StringT<char16_t>& Name(int i) const { return m_Kinds[i].propertyName.Text(); }

private:
    static constexpr std::size_t kRoom = 16; // the bytes of a value kept

    // What is compared first leads.
    struct Kind
    {
        const Utf8Name* name = nullptr; // none: free
        int attributes = 0;
        std::uint8_t index = 0; // in m_Kinds
        SimpleKind type = SimpleKind::kUntyped;
        const Utf8Name* attribute = nullptr;
        std::size_t length = 0; // of value
        char value[kRoom] = {};
        Kind* next = nullptr; // the kind found after this one last time
        RequestXML::SharedName propertyName;
    };

    [[gnu::always_inline]] static bool Holds(const Kind& kind, const Utf8Name& name,
                                             const Utf8Attributes& attributes)
    {
        if (kind.name != &name || attributes.Count() != kind.attributes)
            return false;
        if (kind.attributes == 0)
            return true;
        const Bytes value = attributes.Value(0);
        return &attributes.Name(0) == kind.attribute && value.size() == kind.length &&
               RequestXML::SameUnits(value.data(), kind.value, value.size());
    }
    void Follow(Kind& kind)
    {
        m_pLast->next = &kind;
        m_pLast = &kind;
    }

    Kind m_Kinds[kMaxKinds];
    int m_nCount = 0;
    Kind* m_pLast = &m_Kinds[0]; // the kind found last
};

// The simple values of the rows of data sets, made a batch at a time. They are most of
// a result set, and each kind has reading code of its own (numbers, date-times, Base64)
// in a library of its own: made one by one as the parser meets them, between the
// parser's code, each kind's code is fetched again for every row; made together, once
// per batch. A row's property set waits with its values and is made just before them,
// so that a row and its values lie together in memory, as they are released.
//
// Only rows and their values wait: a row is reached only through its data set, whose
// value its parent gets at the set's end, and every value set at once (the set's, a
// row's nested set or null element, any value outside a row) lets the waiting rows and
// values go first, so that nothing sees a row before its values, nor a row's values out
// of order. A row that ended waiting is added to its data set when it is made, after
// the rows before it.
class RowValues
{
public:
    // The bytes a value's name and text may take to wait; a longer one is set at once.
    static constexpr std::size_t kMaxBytes = 256;

    bool Empty() const { return m_nRows == 0; }

    // A row whose values are to wait: `set`, or none yet, to be made with its values, of
    // the data set `rows`, whose element is the open element `depth`. Its number in the
    // batch, or -1 when the batch has no room for it.
    [[gnu::always_inline]] int WaitingRow(ZEPT::IEditProperties* set, IEditDataset* rows, std::size_t depth)
    {
        if (m_nRows == kEntries) [[unlikely]]
            return -1;
        if (!m_pStore) [[unlikely]]
            Allocate();
        m_pStore->rows[m_nRows] = Row{set, rows, depth, 0, false};
        return m_nRows++;
    }
    // The row `row` has ended: a row made already has been added to its data set.
    void RowEnded(int row) { m_pStore->rows[row].ended = true; }
    // The values waiting for a row, counted so far.
    int Values(int row) const { return m_pStore->rows[row].values; }

    // Holds the value of `type` read from `text` back for the property `name` of the
    // waiting row `row`; false when it has no room, and the value is to be set at once
    // (after Flush).
    [[gnu::always_inline]] bool Hold(int row, Bytes name, SimpleKind type, Bytes text)
    {
        return Hold(row, kNoKind, name, type, text);
    }
    // The same for an element of the kind `kind` of the reader's ValueKinds, which
    // names the property.
    [[gnu::always_inline]] bool HoldOfKind(int row, int kind, SimpleKind type, Bytes text)
    {
        return Hold(row, static_cast<std::uint8_t>(kind), Bytes(), type, text);
    }
    // Whether another value would find no entry: the batch is to be flushed.
    bool Full() const { return m_nCount == kEntries; }

    // Makes the rows and values held, each row before its values, and sets the values
    // in their rows in the order read. A row that ended is added to its data set; an
    // open row's set goes to `open` with its depth (none where it was made before).
    using OpenRow = void (*)(void* reader, std::size_t depth, Holdwell::CoPtr<ZEPT::IEditProperties>&& set);
    [[gnu::noinline]] void Flush(RequestXML::NameCache& names, ValueKinds& kinds,
                                 const RequestXML::RowMaker& maker, OpenRow open, void* reader)
    {
        const Store& store = *m_pStore;
        const char* const bytes = store.bytes;
        const int count = m_nCount; // the values' making does not change it
        int n = 0;
        QueryValue value; // each value in turn, handed on
        for (int r = 0; r < m_nRows; ++r) {
            const Row& row = store.rows[r];
            Holdwell::CoPtr<ZEPT::IEditProperties> made;
            ZEPT::IEditProperties* set = row.set;
            if (!set) {
                made = row.ended ? maker.NewRow(row.values) : maker.NewRow();
                set = made.Get();
                if (row.ended)
                    RequestXML::AddRow(*row.rows, std::move(made));
            }
            // The values of a row follow one another: a value of an enclosing row that
            // waits after a nested data set's rows comes after the nested set's end,
            // which lets the waiting values go.
            for (; n < count && store.entries[n].row == r; ++n) {
                const Entry& entry = store.entries[n];
                const char* const at = bytes + entry.at;
                SetFinalValue(entry.type, Bytes(at + entry.nameLength, entry.textLength), value);
                set->SetPropertyKeptName(entry.kind != kNoKind ? kinds.Name(entry.kind)
                                                               : names.KeptName(Bytes(at, entry.nameLength)),
                                         std::move(value));
            }
            if (!row.ended)
                open(reader, row.depth, std::move(made));
        }
        if (n != m_nCount)
            Faulter::ThrowAssertException("n == m_nCount", kSource, __LINE__);
        m_nRows = 0;
        m_nCount = 0;
        m_nUsed = 0;
    }

private:
    static constexpr std::uint8_t kNoKind = 0xFF; // the entry's bytes begin with the name
    static_assert(ValueKinds::kMaxKinds < kNoKind);

    [[gnu::always_inline]] bool Hold(int row, std::uint8_t kind, Bytes name, SimpleKind type, Bytes text)
    {
        const std::size_t bytes = name.size() + text.size();
        if (bytes > kMaxBytes) [[unlikely]]
            return false;
        if (m_nUsed + bytes > kBytes) [[unlikely]]
            return false; // the bytes are full
        Store& store = *m_pStore;
        Entry& entry = store.entries[m_nCount];
        entry.row = static_cast<std::uint16_t>(row);
        ++store.rows[row].values;
        entry.nameLength = static_cast<std::uint16_t>(name.size());
        entry.textLength = static_cast<std::uint16_t>(text.size());
        entry.at = static_cast<std::uint16_t>(m_nUsed);
        entry.type = type;
        entry.kind = kind;
        char* at = store.bytes + m_nUsed;
        CopyShort(at, name);
        CopyShort(at + name.size(), text);
        m_nUsed += bytes;
        ++m_nCount;
        return true;
    }

    // Copies the bytes, a few as a rule, without a call (platform::CopyFew); the long
    // ones by memcpy.
    [[gnu::always_inline]] static void CopyShort(char* to, Bytes from)
    {
        if (from.size() > platform::kFewBytes) [[unlikely]]
            std::memcpy(to, from.data(), from.size());
        else
            platform::CopyFew(to, from.data(), from.size());
    }

    // A batch of 1024 values: fewer leave each kind's code to be fetched again too often
    // (the I1 misses of a read of 10,000 rows of five values in batches of 256, 512, 1024
    // and 2048: 65, 46, 35 and 30 K), more take more room than the code gains, and a
    // batch's room stays below the size that malloc maps afresh for each read.
    static constexpr int kEntries = 1024;
    static constexpr std::size_t kBytes = 32 * 1024; // of names and texts

    struct Entry
    {
        std::uint16_t row; // in the batch's rows
        std::uint16_t at;  // the name's bytes, then the text's
        std::uint16_t nameLength;
        std::uint16_t textLength;
        SimpleKind type;
        std::uint8_t kind; // of ValueKinds, naming the property; kNoKind: the name is in the bytes
    };
    static_assert(kBytes <= 0x10000 && kEntries <= 0x10000);

    struct Row
    {
        // Made, or none until the batch's values are made; an open row's set is held by
        // its element, one that ended by its data set.
        ZEPT::IEditProperties* set;
        IEditDataset* rows; // held by its element, which waits for its rows
        std::size_t depth;  // the row's element while it is open
        int values;         // waiting
        bool ended;
    };

    // The room of a batch, taken when the first row waits: most documents have no data
    // set.
    struct Store
    {
        Entry entries[kEntries];
        Row rows[kEntries];
        char bytes[kBytes];
    };

    // Left as it comes: entries, rows and bytes are written before they are read, and a
    // batch's room is most of its 74 KB.
    [[gnu::noinline]] void Allocate() { m_pStore.reset(new Store); }

    std::unique_ptr<Store> m_pStore;
    int m_nRows = 0;
    int m_nCount = 0;        // of the entries
    std::size_t m_nUsed = 0; // of the bytes
};

} // namespace

// The reading of both documents: a token per open element with the value built for it.
// The parser's events come directly, as its bytes (see Markwell::DirectXMLBytesReader).
class XMLReaderBase : public Markwell::DirectXMLBytesReader<XMLReaderBase>
{
public:
    explicit XMLReaderBase(Holdwell::CoPtr<ZEPT::IEditProperties> properties)
        : m_pProperties(std::move(properties))
    {
        SetTextDelivery(kNoBlankText);
        AllowElementsWithText(); // the values of rows (see HandleElementWithText)
    }

    // A simple element collects every piece of its text, white space included: the
    // parser starts a new piece after each reference and at letters beyond ASCII, so a
    // piece of spaces may stand inside a value ("a &amp; b"). Elsewhere white space is
    // the layout between elements, and other text has no place.
    void HandleCharacters(std::string_view piece)
    {
        if (m_pTop && m_pTop->node) {
            SimpleTypeNode& node = *m_pTop->node;
            if (node.m_bText) // the text comes joined: a second piece has no first to join
                Faulter::ThrowAssertException("!node.m_bText", kSource, __LINE__);
            node.m_Value = FinalValue(node.m_Type, piece);
            node.m_bText = true;
            return;
        }
        // Text outside a simple element is no layout (the parser passes over that), and
        // is widened to be judged as text.
        const Markwell::WideText text(piece);
        if (!OnlySpaces(text.View()))
            Faulter::ThrowException(u"Text %s is not expected here", Text(text.View()).SQuote().c_str());
    }

    // Out of the class body, as are the element's end and its text: defined here these
    // would be inline functions, whose rare paths the compiler keeps among the common ones.
    // A row of a data set whose element was read before opens in the event of the
    // reader's base (inline there); any other element out of line.
    [[gnu::always_inline]] void HandleStartElement(const Utf8Name& name, const Utf8Attributes& attributes);
    [[gnu::noinline]] void StartOtherElement(const Utf8Name& name, const Utf8Attributes& attributes);

    void HandleEndElement(const Utf8Name& name) { EndElement(name, nullptr); }

    // A simple element's text comes with its end (its only text: the reader takes it
    // joined), and its value is made from it here; any other text is checked as it
    // would be on its own.
    void HandleEndElementWithText(std::string_view piece, const Utf8Name& name);

    // An element of text alone, whole: a simple value of a row with text, what the rows
    // of a data set hold, is taken as its start tag, text and end would be, its value
    // waiting with the row's others, without opening a token for it. Any other element,
    // and one whose start would raise, is declined and comes as its events. Its common
    // way calls nothing: inline in its event.
    [[gnu::always_inline]] bool HandleElementWithText(const Utf8Name& name, const Utf8Attributes& attributes,
                                                      std::string_view text);

private:
    // The end of an element; `text`, when given, is a simple element's text, which
    // makes its value.
    [[gnu::always_inline]] void EndElement(const Utf8Name& name, const Bytes* text)
    {
        if (m_nOpen == 0) [[unlikely]]
            Markwell::ErrElementNotOpen(Markwell::ViewOf(name.qName16));
        // The token stays in its slot, which the next element at this depth takes over.
        // The parser pairs every end tag with its start tag (a mismatch is an error of
        // the document that ends the parse), so the token is this element's.
        Token& token = Top();
        m_pTop = --m_nOpen > 0 ? m_pTop - 1 : nullptr;
        KeepBlanks(m_pTop && m_pTop->node);
        if (token.envelope) [[unlikely]]
            return;
        if (m_nOpen == 0) [[unlikely]]
            return;
        Token& parent = Top();
        if (parent.bodyNamed) [[unlikely]] {
            DoEndBodyElement();
            return;
        }
        if (parent.rows) { // a row is added as the set itself
            TakeElementsWithText(false);
            if (token.waitingRow >= 0)
                m_RowValues.RowEnded(token.waitingRow);
            if (!token.properties) { // made with its values
                m_Rows.RowRead(m_RowValues.Values(token.waitingRow));
                return;
            }
            m_Rows.RowRead(token.properties->PropertyCount() + token.waiting);
            RequestXML::AddRow(*parent.rows,
                               Holdwell::CoPtrC<ZEPT::IProperties>(token.properties.Get(), true));
            return;
        }
        if (text && parent.row && HoldValue(parent, name.localName, token.node->m_Type, *text)) [[likely]] {
            ++parent.waiting;
            m_pSpareNode.Swap(token.node);
            if (m_RowValues.Full()) [[unlikely]]
                FlushRows();
            return;
        }
        SetValue(parent, token, name, text);
    }

protected:
    // One open element and the value being built for it; at most one of the value's
    // forms is set, none for the envelope, the body and null elements.
    struct Token
    {
        // The value's forms are released, as a failed element may leave them set (and a
        // finished one leaves all but its node); most are empty, and only those that
        // are not are assigned.
        void Clear()
        {
            // As a rule none is set: one test of all the forms together decides.
            const auto bits = [](const auto& form) { return reinterpret_cast<std::uintptr_t>(form.Get()); };
            if ((bits(node) | bits(properties) | bits(rowSet) | bits(rows) | bits(stringSet) |
                 bits(strings)) != 0) [[unlikely]]
                ReleaseForms();
        }
        [[gnu::noinline]] void ReleaseForms()
        {
            const auto release = [](auto& form) {
                if (form)
                    form = nullptr;
            };
            release(node);
            release(properties);
            release(rowSet);
            release(rows);
            release(stringSet);
            release(strings);
        }

        // Whether the element's name as written is that of the envelope's body or of the
        // envelope (with the envelope's prefix, whatever its namespace): what is asked of
        // an open element's name, told once when it opens, so that no name is kept.
        bool bodyNamed = false;
        bool envelopeNamed = false;
        bool envelope = false; // an element of the envelope's namespace
        bool row = false;      // a row of a data set, `properties` once it is made
        int waiting = 0;       // of the row's values, in the reader's RowValues
        int waitingRow = -1;   // the row's number among the waiting rows, while it waits
        Holdwell::CoPtr<SimpleTypeNode> node;
        Holdwell::CoPtr<ZEPT::IEditProperties> properties;
        Holdwell::CoPtr<IDataset> rowSet;
        Holdwell::CoPtr<IEditDataset> rows;
        Holdwell::CoPtr<IStringset> stringSet;
        Holdwell::CoPtr<IEditStringset> strings;
    };

    // Out of line: a string set's items are rare beside the values of property sets.
    [[gnu::noinline]] static void AddString(IEditStringset& strings, const QueryValue& value)
    {
        strings.Add(ValueText(value));
    }

    // The value a finished element gives its parent.
    static QueryValue ValueOf(const Token& token)
    {
        if (SimpleTypeNode* node = token.node.Get()) {
            if (!node->m_bText)
                return FinalValue(node->m_Type, Bytes());
            node->m_bText = false;
            return std::move(node->m_Value);
        }
        if (token.properties)
            return RequestXML::PropertiesValue(token.properties);
        if (token.rows)
            return QueryValue(token.rowSet);
        if (token.strings)
            return QueryValue(token.stringSet);
        return QueryValue();
    }

    virtual void DoEndBodyElement() {}
    virtual void DoStartBodyElement(const Utf8Name& name, const Utf8Attributes& attributes) = 0;

    void PushProperties(const Utf8Name& name, Holdwell::CoPtr<ZEPT::IEditProperties> properties)
    {
        Push(name.qName).properties = std::move(properties);
    }

    // Opens an element: the slot of the last element closed at this depth, emptied,
    // or a new one. The reference is valid until the next push. Inline, as every
    // element takes it.
    [[gnu::always_inline]] Token& Push(Bytes qName, bool envelope = false)
    {
        return PushNamed(Same(qName, m_BodyNameBytes), Same(qName, m_EnvelopeNameBytes), envelope);
    }
    // The same for a name told already.
    [[gnu::always_inline]] Token& PushNamed(bool bodyNamed, bool envelopeNamed, bool envelope = false)
    {
        if (m_nOpen == m_nSlots) [[unlikely]]
            AddSlot();
        Token& token = m_Tokens[m_nOpen++];
        m_pTop = &token;
        token.bodyNamed = bodyNamed;
        token.envelopeNamed = envelopeNamed;
        token.envelope = envelope;
        token.row = false;
        token.waiting = 0;
        token.waitingRow = -1;
        token.Clear();
        return token;
    }
    Token& Top() { return *m_pTop; }

    // The value of a finished element set in its parent at once, after the values that
    // wait; out of line, as the values of rows wait.
    [[gnu::noinline]] void SetValue(Token& parent, Token& token, const Utf8Name& name, const Bytes* text)
    {
        if (!m_RowValues.Empty())
            FlushRows();
        QueryValue value = text ? FinalValue(token.node->m_Type, *text) : ValueOf(token);
        if (token.node)
            m_pSpareNode.Swap(token.node);
        if (parent.properties) [[likely]]
            parent.properties->SetPropertySharedName(m_Names.Share(name.localName), std::move(value));
        else if (parent.strings)
            AddString(*parent.strings, value);
    }

    // Makes the waiting rows and values; an open row takes its set, made now or before,
    // and waits no more.
    void FlushRows() { m_RowValues.Flush(m_Names, m_Kinds, m_Rows, &RowMade, this); }
    static void RowMade(void* reader, std::size_t depth, Holdwell::CoPtr<ZEPT::IEditProperties>&& set)
    {
        Token& row = static_cast<XMLReaderBase*>(reader)->m_Tokens[depth];
        row.waitingRow = -1;
        if (set)
            row.properties = std::move(set);
    }

    // Holds a value of the open row `row` back, the row taking a place among the waiting
    // ones where it has none; false where the batch has no room.
    [[gnu::always_inline]] bool HoldValue(Token& row, Bytes name, SimpleKind type, Bytes text)
    {
        if (row.waitingRow < 0) [[unlikely]] {
            row.waitingRow = m_RowValues.WaitingRow(row.properties.Get(), nullptr,
                                                    static_cast<std::size_t>(&row - m_Tokens.data()));
            if (row.waitingRow < 0)
                return false;
        }
        return m_RowValues.Hold(row.waitingRow, name, type, text);
    }
    // The same for an element of the kind found last.
    [[gnu::always_inline]] bool HoldValueOfKind(Token& row, SimpleKind type, Bytes text)
    {
        if (row.waitingRow < 0) [[unlikely]] {
            row.waitingRow = m_RowValues.WaitingRow(row.properties.Get(), nullptr,
                                                    static_cast<std::size_t>(&row - m_Tokens.data()));
            if (row.waitingRow < 0)
                return false;
        }
        return m_RowValues.HoldOfKind(row.waitingRow, m_Kinds.Last(), type, text);
    }

    // The ways of HandleElementWithText out of line: an element of a kind other than the
    // one found next, and a value of that kind whose row has no place among the waiting
    // ones yet or whose batch has no room for it.
    [[gnu::noinline]] bool TakeElementOfOtherKind(Token& parent, const Utf8Name& name,
                                                  const Utf8Attributes& attributes, std::string_view text);
    [[gnu::noinline]] bool HoldValueOfKindSlowly(Token& parent, SimpleKind type, std::string_view text);
    // A value of the row `parent` held: a full batch is made.
    [[gnu::always_inline]] bool ValueHeld(Token& parent)
    {
        ++parent.waiting;
        if (m_RowValues.Full()) [[unlikely]]
            return FlushedRows();
        return true;
    }
    [[gnu::noinline]] bool FlushedRows()
    {
        FlushRows();
        return true;
    }

    // A new row of the data set `rows`, whose set waits to be made with its values.
    [[gnu::always_inline]] void OpenRow(Token& row, IEditDataset& rows)
    {
        row.row = true;
        TakeElementsWithText(true); // its values (see HandleElementWithText)
        const std::size_t depth = m_nOpen - 1;
        row.waitingRow = m_RowValues.WaitingRow(nullptr, &rows, depth);
        if (row.waitingRow < 0) [[unlikely]] {
            FlushRows();
            row.waitingRow = m_RowValues.WaitingRow(nullptr, &rows, depth);
        }
    }

    // The kind of a value element of a row that did not follow the last one, out of line:
    // a known one, or one read from the element: its namespace is no envelope's, it has
    // no "xsi:null", and an "xsi:type" it has names a simple type (false: the element is
    // declined). A kind read is known from here on.
    [[gnu::noinline]] bool NewValueKind(const Utf8Name& name, const Utf8Attributes& attributes,
                                        SimpleKind& type)
    {
        if (m_Kinds.Find(name, attributes, type))
            return true;
        if (InEnvelope(name.uri))
            return false;
        const ValueAttributes read = ReadValueAttributes(attributes);
        if (!read.nullText.empty())
            return false;
        type = SimpleKind::kUntyped;
        if (!read.type.empty() && (type = SimpleType(read.type)) == SimpleKind::kUntyped)
            return false; // a set, or a type no value has
        m_Kinds.Add(name, attributes, type, m_Keeper);
        return true;
    }

    // A slot for a depth not reached before, out of line: the slots are kept.
    [[gnu::noinline]] void AddSlot()
    {
        m_Tokens.emplace_back();
        ++m_nSlots;
    }

    Holdwell::CoPtr<ZEPT::IEditProperties> m_pProperties;
    RequestXML::NameKeeper m_Keeper;          // of the names of rows, made before them
    RequestXML::NameCache m_Names{&m_Keeper}; // the names of properties

private:
    // Whether `uri` is the envelope's namespace. The values of a document stand in one
    // other namespace as a rule: the last one seen is known at once.
    bool InEnvelope(Bytes uri)
    {
        if (!uri.empty() && Same(uri, m_OtherNamespace)) [[likely]]
            return false;
        return InEnvelopeOrOther(uri);
    }
    // Any other namespace, out of line: the envelope's, or the one that becomes the last
    // other one.
    [[gnu::noinline]] bool InEnvelopeOrOther(Bytes uri)
    {
        if (InEnvelopeNamespace(Markwell::WideText(uri).View()))
            return true;
        m_OtherNamespace = uri;
        return false;
    }

    [[gnu::noinline]] void StartEnvelopeElement(const Utf8Name& element, const Utf8Attributes& attributes)
    {
        const XMLView qName = Markwell::ViewOf(element.qName16);
        if (RequestXML::Is(element.localName, "Envelope")) {
            if (m_nOpen != 0)
                Markwell::ErrMustBeRootElement(qName);
            for (int i = 0; i < attributes.Count(); ++i) {
                const Bytes name = attributes.Name(i).qName;
                if (name.size() >= 6 && name.substr(0, 6) == "xmlns:" && attributes.Value(i) == element.uri) {
                    m_EnvelopePrefix = Text(Markwell::ViewOf(attributes.Name(i).qName16.substr(6)));
                    m_EnvelopePrefixBytes = name.substr(6);
                }
            }
            // The names stand from here on: a second envelope element cannot open.
            m_BodyName = m_EnvelopePrefix + u":Body";
            m_EnvelopeName = m_EnvelopePrefix + u":Envelope";
            m_BodyNameBytes = m_EnvelopePrefixBytes + ":Body";
            m_EnvelopeNameBytes = m_EnvelopePrefixBytes + ":Envelope";
            m_Kinds.Clear(); // the names of another parse may stand where these stood
            m_KnownRow = KnownRow();
            Push(element.qName, true);
        } else if (Same(element.qName, m_BodyNameBytes)) {
            if (m_nOpen == 0)
                Markwell::ErrInvalidRootElement(qName);
            if (!Top().envelopeNamed)
                Markwell::ErrParentElementExpected(qName, m_EnvelopeName);
            Push(element.qName, true);
        } else {
            Markwell::ErrUnrecognizedElement(qName);
        }
    }

    // An element without type whose parent receives a child is a property set; the
    // text it collected is dropped.
    Token& MakeParentProperties()
    {
        Token& parent = Top();
        if (parent.node && parent.node->m_Type == SimpleKind::kUntyped) [[unlikely]]
            MakeProperties(parent);
        return parent;
    }
    // Whether the element takes named values: a property set, or a row, whose set may
    // wait to be made.
    static bool TakesValues(const Token& token) { return token.properties || token.row; }
    [[gnu::noinline]] void MakeProperties(Token& parent)
    {
        parent.node = Holdwell::CoPtr<SimpleTypeNode>();
        KeepBlanks(false);
        parent.properties = ZEPT::CreateEditProperties();
    }

    // The attributes of a value element that the reader reads; the first of a name counts.
    struct ValueAttributes
    {
        Bytes nullText, type, arrayType;
    };
    [[gnu::always_inline]] static ValueAttributes ReadValueAttributes(const Utf8Attributes& attributes)
    {
        ValueAttributes read;
        for (int i = attributes.Count() - 1; i >= 0; --i) {
            const Bytes name = attributes.Name(i).qName;
            if (Same(name, NameBytes(kXsiType)))
                read.type = attributes.Value(i);
            else if (Same(name, NameBytes(kXsiNull)))
                read.nullText = attributes.Value(i);
            else if (Same(name, NameBytes(kEncArrayType)))
                read.arrayType = attributes.Value(i);
        }
        return read;
    }

    // Inline in StartElement, its only caller: every value element opens here.
    [[gnu::always_inline]] void StartValueElement(const Utf8Name& element, const Utf8Attributes& attributes)
    {
        const auto [nullText, type, arrayType] = ReadValueAttributes(attributes);
        const XMLView qName = Markwell::ViewOf(element.qName16);
        const bool isNull = !nullText.empty() && IsNull(qName, nullText);
        // The element is checked against its parent first; only an element that
        // passes is opened.
        enum
        {
            kOpenNull,
            kOpenRow,
            kOpenSimple,
            kOpenStrings,
            kOpenRows
        } kind = kOpenNull;
        SimpleKind simple = SimpleKind::kUntyped;
        IEditDataset* rows = nullptr; // the parent of a row
        if (isNull) {
            if (!TakesValues(MakeParentProperties()))
                Markwell::ErrParentElementExpected(qName, kProperties);
        } else if (type.empty()) {
            if (Top().rows) {
                kind = kOpenRow;
                rows = Top().rows.Get();
            } else {
                const Token& parent = MakeParentProperties();
                if (!TakesValues(parent) && !parent.strings)
                    Markwell::ErrParentElementExpected(qName, kProperties, kStringset);
                kind = kOpenSimple;
            }
        } else if ((simple = SimpleType(type)) != SimpleKind::kUntyped) {
            const Token& parent = MakeParentProperties();
            if (simple == SimpleKind::kString) {
                if (!TakesValues(parent) && !parent.strings)
                    Markwell::ErrParentElementExpected(qName, kProperties, kStringset);
            } else if (!TakesValues(parent)) {
                Markwell::ErrParentElementExpected(qName, kProperties);
            }
            kind = kOpenSimple;
        } else if (Same(type, NameBytes(kEncArray))) {
            if (!TakesValues(MakeParentProperties()))
                Markwell::ErrParentElementExpected(qName, kProperties);
            kind = StartsWith(arrayType, NameBytes(kStringArray)) ? kOpenStrings : kOpenRows;
        } else {
            Markwell::ErrInvalidAttributeValue(qName, u"type", Markwell::WidenedString(type));
        }
        Token& token = Push(element.qName);
        switch (kind) {
        case kOpenNull:
            break;
        case kOpenRow:
            if (attributes.Count() == 0)
                m_KnownRow = KnownRow{&element, token.bodyNamed, token.envelopeNamed};
            OpenRow(token, *rows);
            break;
        case kOpenSimple:
            token.node = TakeNode(simple);
            KeepBlanks(true);
            break;
        case kOpenStrings:
        case kOpenRows:
            OpenSet(token, kind == kOpenStrings);
            break;
        }
    }

    // The value of "xsi:null", out of line: few elements have one.
    [[gnu::noinline]] static bool IsNull(const XMLView& qName, Bytes nullBytes)
    {
        bool isNull = false;
        const Markwell::WideText nullText(nullBytes);
        Textura::StringIteratorT<char16_t> reader(nullText.View().c_str(), nullText.View().Length());
        if (!reader.GetBool(isNull))
            Markwell::ErrInvalidAttributeValue(qName, u"null", nullText.View());
        return isNull;
    }

    // The set an array element opens, out of line: most elements are values.
    [[gnu::noinline]] static void OpenSet(Token& token, bool strings)
    {
        if (strings) {
            token.stringSet = CreateMemoryStringset();
            token.strings = Holdwell::CoPtr<IEditStringset>(token.stringSet);
        } else {
            token.rowSet = CreateMemoryDataset();
            token.rows = Holdwell::CoPtr<IEditDataset>(token.rowSet);
        }
    }

    // White space alone reaches DoCharacters only while a simple element is open, whose
    // text it may be part of; elsewhere it is the layout between elements, which the
    // parser then passes over without decoding it. A simple element's text comes
    // joined, in one piece as a rule.
    void KeepBlanks(bool keep)
    {
        if (keep != m_bKeepBlanks) {
            m_bKeepBlanks = keep;
            SetTextDelivery(keep ? kAllTextJoinedWithEnd : kNoBlankText);
        }
    }

    // A node for a new simple element: the one whose value was made last when it is
    // free (nodes never leave the reader), else a new one.
    Holdwell::CoPtr<SimpleTypeNode> TakeNode(SimpleKind type)
    {
        Holdwell::CoPtr<SimpleTypeNode> node;
        node.Swap(m_pSpareNode);
        if (!node) [[unlikely]]
            return NewNode(type);
        node->m_Type = type;
        node->m_bText = false;
        return node;
    }

    [[gnu::noinline]] static Holdwell::CoPtr<SimpleTypeNode> NewNode(SimpleKind type)
    {
        return Holdwell::CoPtr<SimpleTypeNode>(new SimpleTypeNode(type));
    }

    // The open elements are the first m_nOpen, the innermost last; the slots above
    // them are kept for the elements to come.
    std::vector<Token> m_Tokens;
    std::size_t m_nSlots = 0; // of m_Tokens
    std::size_t m_nOpen = 0;
    Token* m_pTop = nullptr; // the innermost open element's slot, none outside the root
    Holdwell::CoPtr<SimpleTypeNode> m_pSpareNode;
    RequestXML::RowMaker m_Rows{&m_Keeper};
    RowValues m_RowValues;
    ValueKinds m_Kinds;
    // The last element without attributes opened as a row of a data set, by its name
    // object (see ValueKinds): an element of that name without attributes in a data set
    // opens as a row without being looked at again. How its name was told with it.
    struct KnownRow
    {
        const Utf8Name* name = nullptr;
        bool bodyNamed = false, envelopeNamed = false;
    } m_KnownRow;
    bool m_bKeepBlanks = false; // the text delivery asked for: all text, or no blanks
    Text m_EnvelopePrefix;      // bound to the envelope's namespace on the envelope element
    Text m_BodyName = u":Body";
    Text m_EnvelopeName = u":Envelope";
    // The same as the parser's bytes, to which names are compared.
    std::string m_EnvelopePrefixBytes;
    std::string m_BodyNameBytes = ":Body";
    std::string m_EnvelopeNameBytes = ":Envelope";
    std::string m_OtherNamespace; // the last namespace seen that is not the envelope's
};

inline void XMLReaderBase::HandleStartElement(const Utf8Name& name, const Utf8Attributes& attributes)
{
    if (&name == m_KnownRow.name && attributes.Count() == 0 && m_pTop && m_pTop->rows && !m_pTop->bodyNamed)
        [[likely]] {
        // A row of a data set whose element was read before: it opens as below.
        IEditDataset& rows = *m_pTop->rows;
        OpenRow(PushNamed(m_KnownRow.bodyNamed, m_KnownRow.envelopeNamed), rows);
        return;
    }
    StartOtherElement(name, attributes);
}

void XMLReaderBase::StartOtherElement(const Utf8Name& name, const Utf8Attributes& attributes)
{
    if (InEnvelope(name.uri)) [[unlikely]] {
        StartEnvelopeElement(name, attributes);
        return;
    }
    if (m_nOpen == 0) [[unlikely]]
        Markwell::ErrInvalidRootElement(Markwell::ViewOf(name.qName16));
    if (Top().bodyNamed) [[unlikely]] {
        DoStartBodyElement(name, attributes);
        return;
    }
    StartValueElement(name, attributes);
}

// Inline in the event of the reader's base that calls it, its only caller.
inline bool XMLReaderBase::HandleElementWithText(const Utf8Name& name, const Utf8Attributes& attributes,
                                                 std::string_view text)
{
    // What the element's start and end would do for a simple value of a row with text
    // (StartValueElement, EndElement): the start opens it (any simple kind has a row
    // for parent), asking for its text joined, and the end holds its value back; the
    // white space that follows is the row's, passed over again. Only where the value
    // has room to wait; else the end would set it at once.
    if (text.empty() || !m_pTop || m_bKeepBlanks)
        return false;
    Token& parent = Top();
    if (!parent.row || parent.bodyNamed)
        return false;
    // The kind found next names its property (it is the element's name), and its value
    // waits by its kind in the row's place among the waiting rows. Any other element takes
    // the way out of line, as does the flush of a full batch: the way of nearly every
    // value calls nothing, and keeps no register of its caller's.
    SimpleKind type;
    if (!m_Kinds.FindNext(name, attributes, type)) [[unlikely]]
        return TakeElementOfOtherKind(parent, name, attributes, text);
    if (parent.waitingRow < 0 || !m_RowValues.HoldOfKind(parent.waitingRow, m_Kinds.Last(), type, text))
        [[unlikely]]
        return HoldValueOfKindSlowly(parent, type, text);
    return ValueHeld(parent);
}

bool XMLReaderBase::TakeElementOfOtherKind(Token& parent, const Utf8Name& name,
                                           const Utf8Attributes& attributes, std::string_view text)
{
    // A new kind names its property where it was kept.
    SimpleKind type;
    if (!NewValueKind(name, attributes, type))
        return false;
    if (!(m_Kinds.LastNames(name) ? HoldValueOfKind(parent, type, text)
                                  : HoldValue(parent, name.localName, type, text)))
        return false;
    return ValueHeld(parent);
}

bool XMLReaderBase::HoldValueOfKindSlowly(Token& parent, SimpleKind type, std::string_view text)
{
    return HoldValueOfKind(parent, type, text) && ValueHeld(parent);
}

void XMLReaderBase::HandleEndElementWithText(std::string_view piece, const Utf8Name& name)
{
    if (m_pTop && m_pTop->node && !m_pTop->node->m_bText) [[likely]] {
        EndElement(name, &piece);
        return;
    }
    HandleCharacters(piece);
    EndElement(name, nullptr);
}

class XMLReader_DynamicRequest : public XMLReaderBase
{
public:
    explicit XMLReader_DynamicRequest(Holdwell::CoPtr<IDynamicRequest> request)
        : XMLReaderBase(ZEPT::CreateEditProperties()), m_pRequest(std::move(request))
    {}

protected:
    void DoStartBodyElement(const Utf8Name& element, const Utf8Attributes& attributes) override
    {
        m_pRequest->SetName(Text(Markwell::ViewOf(element.localName16)));
        PushProperties(element, m_pProperties);
        for (int i = 0; i < attributes.Count(); ++i)
            if (IsDefaultNamespace(attributes.Name(i)) && m_pRequest->GetNamespace().IsEmpty())
                m_pRequest->SetNamespace(Markwell::WidenedString(attributes.Value(i)));
    }
    void DoEndBodyElement() override
    {
        m_pRequest->SetParams(m_pProperties->PropertyCount() == 0 ? Holdwell::CoPtr<ZEPT::IEditProperties>()
                                                                  : m_pProperties);
    }

private:
    Holdwell::CoPtr<IDynamicRequest> m_pRequest;
};

class XMLReader_DynamicRequestResults : public XMLReaderBase
{
public:
    XMLReader_DynamicRequestResults(Holdwell::CoPtr<ZEPT::IEditProperties> results,
                                    Holdwell::CoPtrC<IDynamicRequest> request)
        : XMLReaderBase(std::move(results)), m_pRequest(std::move(request))
    {}

protected:
    void DoStartBodyElement(const Utf8Name& element, const Utf8Attributes& attributes) override
    {
        const XMLView localName = Markwell::ViewOf(element.localName16);
        if (!Is(localName, m_pRequest->GetName() + u"Response"))
            Markwell::ErrUnrecognizedElement(localName);
        PushProperties(element, m_pProperties);
        const Text ns = m_pRequest->GetNamespace();
        for (int i = 0; i < attributes.Count(); ++i) {
            if (!IsDefaultNamespace(attributes.Name(i)))
                continue;
            const Markwell::WideText value(attributes.Value(i));
            if (!Is(value.View(), ns))
                Markwell::ErrInvalidAttributeValue(Markwell::ViewOf(element.qName16),
                                                   Markwell::ViewOf(attributes.Name(i).qName16),
                                                   value.View());
        }
    }

private:
    Holdwell::CoPtrC<IDynamicRequest> m_pRequest;
};

void ReadDynamicRequestFromXML(Holdwell::CoPtr<IDynamicRequest> request,
                               const Textura::LightStringT<char>& xml)
{
    RequestXML::ReadWith<XMLReader_DynamicRequest>(kSource, "!pRequest.IsEmpty()", request, xml, request);
}

void ReadDynamicRequestResultsFromXML(Holdwell::CoPtr<ZEPT::IEditProperties> results,
                                      Holdwell::CoPtrC<IDynamicRequest> request,
                                      const Textura::LightStringT<char>& xml)
{
    RequestXML::ReadWith<XMLReader_DynamicRequestResults>(kSource, "!pResults.IsEmpty()", results, xml,
                                                          results, request);
}

} // namespace SOAP
} // namespace Askwell
