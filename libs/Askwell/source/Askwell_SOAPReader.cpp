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

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Askwell {
namespace SOAP {

// The value of an element whose kind is not settled before its end: a typed simple
// value, or an element without type that becomes a string, or a property set once a
// child arrives. The reader recognises it among the values by its interface.
class SimpleTypeNode : public Holdwell::UnknownImplBase
{
public:
    explicit SimpleTypeNode(const Textura::LightStringT<char16_t>& type) : m_Type(type) {}

    // "xsi:type" as one of the reader's constants of the simple types (static text);
    // empty for an element without type.
    Textura::LightStringT<char16_t> m_Type;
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

bool StartsWith(const XMLView& a, const char16_t* prefix)
{
    const int n = Textura::StrLen(prefix);
    return a.Length() >= n && RequestXML::SameUnits(a.c_str(), prefix, n);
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
bool IsDefaultNamespace(const XMLView& name)
{
    return Is(name, u"xmlns");
}

// The units of an ASCII text as bytes, eight at a time where they can; false (with
// `out` filled in part) at the first unit beyond ASCII.
bool NarrowAscii(const char16_t* units, int n, unsigned char* out)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i beyond = _mm_set1_epi16(static_cast<short>(0xFF80));
    for (; n - i >= 8; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(eight, beyond), _mm_setzero_si128())) != 0xFFFF)
            return false;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(eight, eight));
    }
#endif
    for (; i < n; ++i) {
        if (units[i] >= 0x80)
            return false;
        out[i] = static_cast<unsigned char>(units[i]);
    }
    return true;
}

// The text in the ANSI code page, as bytes. Base64 text is ASCII, which the code page
// keeps as it is, so that text is narrowed unit by unit without the code page's tables.
void NarrowInto(const XMLView& text, ZEPT::ByteArray& bytes)
{
    const char16_t* units = text.c_str();
    const int n = text.Length();
    bytes.SetCount(n);
    if (n == 0 || NarrowAscii(units, n, &bytes[0]))
        return;
    Textura::StringT<char> narrow;
    narrow.CopyCP(0, units, n);
    bytes.SetCount(narrow.Length());
    if (narrow.Length() > 0)
        std::memcpy(&bytes[0], narrow.c_str(), static_cast<std::size_t>(narrow.Length()));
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

XMLView View(std::u16string_view text)
{
    return XMLView(text.data(), static_cast<int>(text.size()));
}

template <std::size_t N>
XMLView Constant(const char16_t (&text)[N])
{
    return XMLView(text, static_cast<int>(N - 1));
}

// The constant of a simple type name, empty for any other name. The length picks
// the constants that may match, so that a type is compared once to three times.
XMLView SimpleType(const XMLView& type)
{
    constexpr int kShort = sizeof kXsdInt / sizeof(char16_t) - 1;
    constexpr int kMiddle = sizeof kXsdString / sizeof(char16_t) - 1;
    static_assert(sizeof kXsdDouble == sizeof kXsdString && sizeof kXsdBase64 == sizeof kXsdString);
    constexpr int kBoolean = sizeof kXsdBoolean / sizeof(char16_t) - 1;
    constexpr int kDateTime = sizeof kXsdDateTime / sizeof(char16_t) - 1;
    const auto match = [&type](const XMLView known) { return Is(type, known) ? known : XMLView(); };
    switch (type.Length()) {
    case kShort:
        return match(Constant(kXsdInt));
    case kMiddle:
        for (const XMLView known : {Constant(kXsdString), Constant(kXsdDouble), Constant(kXsdBase64)})
            if (Is(type, known))
                return known;
        return XMLView();
    case kBoolean:
        return match(Constant(kXsdBoolean));
    case kDateTime:
        return match(Constant(kXsdDateTime));
    default:
        return XMLView();
    }
}

// The typed value of a simple element's text. The type is one of the constants that
// SimpleType answers, told apart by address, or empty.
QueryValue FinalValue(const XMLView& typeName, const XMLView& text)
{
    const char16_t* type = typeName.Length() == 0 ? nullptr : typeName.c_str();
    QueryValue value;
    if (!type || type == kXsdString) {
        RequestXML::NewPayload<Text>(value).Copy(text.c_str(), text.Length());
        return value;
    }
    if (type == kXsdInt) {
        if (!RequestXML::ReadInteger(text, value))
            value = QueryValue(0);
    } else if (type == kXsdDouble) {
        if (!RequestXML::ReadFloat(text, value))
            value = QueryValue(0.0);
    } else if (type == kXsdBoolean) {
        if (!RequestXML::ReadBool(text, value))
            value = QueryValue(false);
    } else if (type == kXsdDateTime) {
        if (!RequestXML::ReadDateTime(text, value))
            value = QueryValue(Chronel::DateTime());
    } else if (type == kXsdBase64) {
        // The text is decoded inside the value's own array, which then holds the bytes.
        ZEPT::ByteArray& bytes = RequestXML::NewPayload<ZEPT::ByteArray>(value);
        NarrowInto(text, bytes);
        Holdwell::AutoObject<Squeezel::Mime64Coder, Holdwell::RefObject> coder;
        if (coder.Decode(bytes) != 1) // no prefix: no bytes
            bytes.RemoveAll();
    } else {
        Faulter::ThrowException(u"Unexpected value type: %s", Text(typeName).SQuote().c_str());
    }
    return value;
}

} // namespace

// The reading of both documents: a token per open element with the value built for it.
// The parser's events come directly, as views (see Markwell::DirectXMLReader).
class XMLReaderBase : public Markwell::DirectXMLReader<XMLReaderBase>
{
public:
    explicit XMLReaderBase(Holdwell::CoPtr<ZEPT::IEditProperties> properties)
        : m_pProperties(std::move(properties))
    {
        SetTextDelivery(kNoBlankText);
    }

    // A simple element collects every piece of its text, white space included: the
    // parser starts a new piece after each reference and at letters beyond ASCII, so a
    // piece of spaces may stand inside a value ("a &amp; b"). Elsewhere white space is
    // the layout between elements, and other text has no place.
    void HandleCharacters(std::u16string_view piece)
    {
        const XMLView text = View(piece);
        if (m_pTop && m_pTop->node) {
            SimpleTypeNode& node = *m_pTop->node;
            if (node.m_bText) // the text comes joined: a second piece has no first to join
                Faulter::ThrowAssertException("!node.m_bText", kSource, __LINE__);
            node.m_Value = FinalValue(node.m_Type, text);
            node.m_bText = true;
            return;
        }
        if (!OnlySpaces(text))
            Faulter::ThrowException(u"Text %s is not expected here", Text(text).SQuote().c_str());
    }

    void HandleStartElement(std::u16string_view uriView, std::u16string_view localName,
                            std::u16string_view qNameView, const Markwell::XMLElementAttributes& attributes)
    {
        const XMLView uri = View(uriView), qName = View(qNameView);
        if (InEnvelope(uri)) {
            StartEnvelopeElement(uri, View(localName), qName, attributes);
            return;
        }
        if (m_nOpen == 0)
            Markwell::ErrInvalidRootElement(qName);
        if (Top().bodyNamed) {
            DoStartBodyElement(View(localName), qName, attributes);
            return;
        }
        StartValueElement(qName, attributes);
    }

    void HandleEndElement(std::u16string_view, std::u16string_view localName, std::u16string_view qName)
    {
        EndElement(localName, qName, nullptr);
    }

    // A simple element's text comes with its end (its only text: the reader takes it
    // joined), and its value is made from it here; any other text is checked as it
    // would be on its own.
    void HandleEndElementWithText(std::u16string_view piece, std::u16string_view, std::u16string_view localName,
                                  std::u16string_view qName)
    {
        if (m_pTop && m_pTop->node && !m_pTop->node->m_bText) {
            const XMLView text = View(piece);
            EndElement(localName, qName, &text);
            return;
        }
        HandleCharacters(piece);
        EndElement(localName, qName, nullptr);
    }

private:
    // The end of an element; `text`, when given, is a simple element's text, which
    // makes its value.
    [[gnu::always_inline]] void EndElement(std::u16string_view localName, std::u16string_view qName,
                                           const XMLView* text)
    {
        if (m_nOpen == 0)
            Markwell::ErrElementNotOpen(View(qName));
        // The token stays in its slot, which the next element at this depth takes over.
        // The parser pairs every end tag with its start tag (a mismatch is an error of
        // the document that ends the parse), so the token is this element's.
        Token& token = Top();
        m_pTop = --m_nOpen > 0 ? m_pTop - 1 : nullptr;
        KeepBlanks(m_pTop && m_pTop->node);
        if (token.envelope)
            return;
        if (m_nOpen == 0)
            return;
        Token& parent = Top();
        if (parent.bodyNamed) {
            DoEndBodyElement();
            return;
        }
        if (parent.rows) { // a row is added as the set itself
            parent.rows->Add(Holdwell::CoPtrC<ZEPT::IProperties>(token.properties));
            return;
        }
        QueryValue value = text ? FinalValue(token.node->m_Type, *text) : ValueOf(token);
        if (token.node)
            m_pSpareNode.Swap(token.node);
        if (parent.properties)
            parent.properties->SetProperty(m_Names.Get(View(localName)), std::move(value));
        else if (parent.strings)
            parent.strings->Add(ValueText(value));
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
            if ((bits(node) | bits(properties) | bits(rowSet) | bits(rows) | bits(stringSet) | bits(strings)) != 0)
                ReleaseForms();
        }
        void ReleaseForms()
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
        Holdwell::CoPtr<SimpleTypeNode> node;
        Holdwell::CoPtr<ZEPT::IEditProperties> properties;
        Holdwell::CoPtr<IDataset> rowSet;
        Holdwell::CoPtr<IEditDataset> rows;
        Holdwell::CoPtr<IStringset> stringSet;
        Holdwell::CoPtr<IEditStringset> strings;
    };

    // The value a finished element gives its parent.
    static QueryValue ValueOf(const Token& token)
    {
        if (SimpleTypeNode* node = token.node.Get()) {
            if (!node->m_bText)
                return FinalValue(node->m_Type, XMLView());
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
    virtual void DoStartBodyElement(const XMLView& localName, const XMLView& qName,
                                    const Markwell::XMLElementAttributes& attributes) = 0;

    void PushProperties(const XMLView& qName, Holdwell::CoPtr<ZEPT::IEditProperties> properties)
    {
        Push(qName).properties = std::move(properties);
    }

    // Opens an element: the slot of the last element closed at this depth, emptied,
    // or a new one. The reference is valid until the next push. Inline, as every
    // element takes it.
    [[gnu::always_inline]] Token& Push(const XMLView& qName, bool envelope = false)
    {
        if (m_nOpen == m_nSlots) {
            m_Tokens.emplace_back();
            ++m_nSlots;
        }
        Token& token = m_Tokens[m_nOpen++];
        m_pTop = &token;
        token.bodyNamed = Is(qName, m_BodyView);
        token.envelopeNamed = Is(qName, m_EnvelopeView);
        token.envelope = envelope;
        token.Clear();
        return token;
    }
    Token& Top() { return *m_pTop; }

    Holdwell::CoPtr<ZEPT::IEditProperties> m_pProperties;
    RequestXML::NameCache m_Names; // the names of properties

private:
    // Whether `uri` is the envelope's namespace. The values of a document stand in one
    // other namespace as a rule: the last one seen is known at once.
    bool InEnvelope(const XMLView& uri)
    {
        if (uri.Length() > 0 && Is(uri, m_OtherView))
            return false;
        if (InEnvelopeNamespace(uri))
            return true;
        m_OtherNamespace = Text(uri);
        m_OtherView = m_OtherNamespace;
        return false;
    }

    void StartEnvelopeElement(const XMLView& uri, const XMLView& localName, const XMLView& qName,
                              const Markwell::XMLElementAttributes& attributes)
    {
        if (Is(localName, u"Envelope")) {
            if (m_nOpen != 0)
                Markwell::ErrMustBeRootElement(qName);
            for (int i = 0; i < attributes.Count(); ++i) {
                XMLView name, value;
                attributes.Get(i, name, value);
                if (StartsWith(name, u"xmlns:") && Is(value, Text(uri)))
                    m_EnvelopePrefix = Text(XMLView(name.c_str() + 6, name.Length() - 6));
            }
            // The names stand from here on: a second envelope element cannot open.
            m_BodyName = m_EnvelopePrefix + u":Body";
            m_EnvelopeName = m_EnvelopePrefix + u":Envelope";
            m_BodyView = m_BodyName;
            m_EnvelopeView = m_EnvelopeName;
            Push(qName, true);
        } else if (Is(qName, m_BodyName)) {
            if (m_nOpen == 0)
                Markwell::ErrInvalidRootElement(qName);
            if (!Top().envelopeNamed)
                Markwell::ErrParentElementExpected(qName, m_EnvelopeName);
            Push(qName, true);
        } else {
            Markwell::ErrUnrecognizedElement(qName);
        }
    }

    // An element without type whose parent receives a child is a property set; the
    // text it collected is dropped.
    Token& MakeParentProperties()
    {
        Token& parent = Top();
        if (parent.node && parent.node->m_Type.Length() == 0) {
            parent.node = Holdwell::CoPtr<SimpleTypeNode>();
            KeepBlanks(false);
            parent.properties = ZEPT::CreateEditProperties();
        }
        return parent;
    }

    // Inline in DoStartElement, its only caller: every value element opens here.
    [[gnu::always_inline]] void StartValueElement(const XMLView& qName,
                                                  const Markwell::XMLElementAttributes& attributes)
    {
        XMLView nullText, type, arrayType;
        RequestXML::FindAttributes(attributes, kXsiType, type, kXsiNull, nullText, kEncArrayType, arrayType);
        bool isNull = false;
        if (nullText.Length() > 0) {
            Textura::StringIteratorT<char16_t> reader(nullText.c_str(), nullText.Length());
            if (!reader.GetBool(isNull))
                Markwell::ErrInvalidAttributeValue(qName, u"null", nullText);
        }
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
        XMLView simple;
        if (isNull) {
            if (!MakeParentProperties().properties)
                Markwell::ErrParentElementExpected(qName, kProperties);
        } else if (type.Length() == 0) {
            if (Top().rows) {
                kind = kOpenRow;
            } else {
                const Token& parent = MakeParentProperties();
                if (!parent.properties && !parent.strings)
                    Markwell::ErrParentElementExpected(qName, kProperties, kStringset);
                kind = kOpenSimple;
            }
        } else if ((simple = SimpleType(type)).Length() > 0) {
            const Token& parent = MakeParentProperties();
            if (simple.c_str() == kXsdString) {
                if (!parent.properties && !parent.strings)
                    Markwell::ErrParentElementExpected(qName, kProperties, kStringset);
            } else if (!parent.properties) {
                Markwell::ErrParentElementExpected(qName, kProperties);
            }
            kind = kOpenSimple;
        } else if (Is(type, kEncArray)) {
            if (!MakeParentProperties().properties)
                Markwell::ErrParentElementExpected(qName, kProperties);
            kind = StartsWith(arrayType, kStringArray) ? kOpenStrings : kOpenRows;
        } else {
            Markwell::ErrInvalidAttributeValue(qName, u"type", type);
        }
        Token& token = Push(qName);
        switch (kind) {
        case kOpenNull:
            break;
        case kOpenRow:
            token.properties = ZEPT::CreateEditProperties();
            break;
        case kOpenSimple:
            token.node = TakeNode(simple);
            KeepBlanks(true);
            break;
        case kOpenStrings:
            token.stringSet = CreateMemoryStringset();
            token.strings = Holdwell::CoPtr<IEditStringset>(token.stringSet);
            break;
        case kOpenRows:
            token.rowSet = CreateMemoryDataset();
            token.rows = Holdwell::CoPtr<IEditDataset>(token.rowSet);
            break;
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
    Holdwell::CoPtr<SimpleTypeNode> TakeNode(const XMLView& type)
    {
        Holdwell::CoPtr<SimpleTypeNode> node;
        node.Swap(m_pSpareNode);
        if (!node)
            return Holdwell::CoPtr<SimpleTypeNode>(new SimpleTypeNode(type));
        node->m_Type = type;
        node->m_bText = false;
        return node;
    }

    // The open elements are the first m_nOpen, the innermost last; the slots above
    // them are kept for the elements to come.
    std::vector<Token> m_Tokens;
    std::size_t m_nSlots = 0; // of m_Tokens
    std::size_t m_nOpen = 0;
    Token* m_pTop = nullptr; // the innermost open element's slot, none outside the root
    Holdwell::CoPtr<SimpleTypeNode> m_pSpareNode;
    bool m_bKeepBlanks = false; // the text delivery asked for: all text, or no blanks
    Text m_EnvelopePrefix;      // bound to the envelope's namespace on the envelope element
    Text m_BodyName = u":Body";
    Text m_EnvelopeName = u":Envelope";
    Text m_OtherNamespace; // the last namespace seen that is not the envelope's
    // Views of the body's and the envelope's names and of that namespace, which every
    // element is compared with.
    XMLView m_BodyView = m_BodyName;
    XMLView m_EnvelopeView = m_EnvelopeName;
    XMLView m_OtherView = m_OtherNamespace;
};

class XMLReader_DynamicRequest : public XMLReaderBase
{
public:
    explicit XMLReader_DynamicRequest(Holdwell::CoPtr<IDynamicRequest> request)
        : XMLReaderBase(ZEPT::CreateEditProperties()), m_pRequest(std::move(request))
    {}

protected:
    void DoStartBodyElement(const XMLView& localName, const XMLView& qName,
                            const Markwell::XMLElementAttributes& attributes) override
    {
        m_pRequest->SetName(Text(localName));
        PushProperties(qName, m_pProperties);
        for (int i = 0; i < attributes.Count(); ++i) {
            XMLView name, value;
            attributes.Get(i, name, value);
            if (IsDefaultNamespace(name) && m_pRequest->GetNamespace().IsEmpty())
                m_pRequest->SetNamespace(Text(value));
        }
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
    void DoStartBodyElement(const XMLView& localName, const XMLView& qName,
                            const Markwell::XMLElementAttributes& attributes) override
    {
        if (!Is(localName, m_pRequest->GetName() + u"Response"))
            Markwell::ErrUnrecognizedElement(localName);
        PushProperties(qName, m_pProperties);
        const Text ns = m_pRequest->GetNamespace();
        for (int i = 0; i < attributes.Count(); ++i) {
            XMLView name, value;
            attributes.Get(i, name, value);
            if (IsDefaultNamespace(name) && !Is(value, ns))
                Markwell::ErrInvalidAttributeValue(qName, name, value);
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
