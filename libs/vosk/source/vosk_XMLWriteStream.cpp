#include "vosk_XMLWriteStream.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Textura_String.h>

#include <platform/codepage.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vosk {

namespace {

const char kSource[] = "vosk_XMLWriteStream";

struct Encoding
{
    std::uint32_t codePage;
    const char* name;
};

constexpr Encoding kEncodings[] = {
    {65001, "UTF-8"}, {1252, "windows-1252"}, {28591, "ISO-8859-1"}, {20127, "US-ASCII"}, {850, "IBM850"},
};

// A character XML 1.0 allows: tab, line feed, carriage return, and U+0020 upwards
// except the surrogates and U+FFFE/U+FFFF.
bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The reference that stands for `c` in escaped text, or null when it stands for
// itself. Tab, CR and LF are references too: a parser keeps them only so (it
// normalises line ends and, in attributes, white space), and the text stream would
// turn a bare line end into CR LF and indent the next line.
const char* ReferenceFor(char32_t c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\t':
        return "&#9;";
    case '\n':
        return "&#10;";
    case '\r':
        return "&#13;";
    default:
        return nullptr;
    }
}

// The most units a UTF-16 unit of text becomes: a character reference ("&quot;",
// "&#65535;") or a character in a code page.
constexpr std::size_t kMaxUnits = 8;

// Whether an ASCII unit stands for itself: in escaped text (`escaped`) or in a name.
struct PlainUnits
{
    constexpr PlainUnits()
    {
        for (int unit = 0x20; unit < 0x80; ++unit) {
            name[unit] = true;
            escaped[unit] = unit != '&' && unit != '<' && unit != '>' && unit != '"';
        }
    }
    bool name[0x80] = {};
    bool escaped[0x80] = {};
};
constexpr PlainUnits kPlain;

// Lays out the leading units of [p, end) that stand for themselves in escaped text
// (the space to U+007F, less & < > "), sixteen at a time while all sixteen do and
// then eight, at `to`; moves p and to past them. Long values (a chunk of hexadecimal text is millions
// of units) are such runs nearly whole; the unit after the run is left to the caller.
template <class Unit>
void LayPlainRun(const char16_t*& p, const char16_t* end, Unit*& to)
{
#if defined(__SSE2__)
    const __m128i beforeSpace = _mm_set1_epi8(0x1F);
    const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'),
                  quote = _mm_set1_epi8('"');
    for (; end - p >= 16; p += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        // As bytes, a unit beyond 0xFF becoming 0 or 0xFF: from the space to U+007F are
        // the bytes above 0x1F taken as signed, and no other unit is.
        const __m128i bytes = _mm_packus_epi16(low, high);
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, amp), _mm_cmpeq_epi8(bytes, lt)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, gt), _mm_cmpeq_epi8(bytes, quote)));
        const __m128i plain = _mm_andnot_si128(special, _mm_cmpgt_epi8(bytes, beforeSpace));
        if (_mm_movemask_epi8(plain) != 0xFFFF)
            break;
        if constexpr (sizeof(Unit) == 1) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), high);
        }
        to += 16;
    }
    // Eight more where sixteen were not: a line of hexadecimal text (140 digits) then
    // leaves four units to the caller, not twelve.
    if (end - p >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i bytes = _mm_packus_epi16(units, units);
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, amp), _mm_cmpeq_epi8(bytes, lt)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, gt), _mm_cmpeq_epi8(bytes, quote)));
        const __m128i plain = _mm_andnot_si128(special, _mm_cmpgt_epi8(bytes, beforeSpace));
        if ((_mm_movemask_epi8(plain) & 0xFF) == 0xFF) {
            if constexpr (sizeof(Unit) == 1)
                _mm_storel_epi64(reinterpret_cast<__m128i*>(to), bytes);
            else
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to), units);
            p += 8;
            to += 8;
        }
    }
#else
    (void)p;
    (void)end;
    (void)to;
#endif
}

// The length from which a laid-out value is laid out straight into a memory stream.
constexpr std::size_t kValueInStream = 16 * 1024;

// Where the characters go: a narrow stream in a code page, or a wide stream. The
// writer lays its text out in the stream's units (Unit) and hands it over in one piece.
class NarrowSink
{
public:
    using Unit = char;

    NarrowSink(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream, std::uint32_t codePage,
               const char* encoding)
        : m_pStream(stream), m_nCodePage(codePage), m_pEncoding(encoding), m_pMemory(MemoryStreamOf(*stream))
    {}

    Streams::TextWriteStreamT<char>& Stream() const { return *m_pStream; }
    std::string Declaration() const
    {
        return std::string("<?xml version=\"1.0\" encoding=\"") + m_pEncoding + "\"?>";
    }
    // Lays one character beyond ASCII, given as its UTF-16 units, out at `to` (which
    // has room for kMaxUnits) and moves `to` past it; false, with nothing laid out,
    // when the code page does not hold it.
    bool PutChar(char*& to, const char16_t* units, std::size_t n) const
    {
        bool lost = false;
        const std::size_t count = platform::EncodeText(m_nCodePage, units, n, to, kMaxUnits, &lost);
        if (lost || count > kMaxUnits)
            return false;
        to += count;
        return true;
    }

    // Room for `length` bytes straight in the stream's storage after its data, when the
    // stream is a growing memory stream positioned at its end: what is laid out there
    // becomes the stream's next data with RoomUsed, past the stream's line-end and
    // indentation rules, so it holds no line end. Some room more is made for the rest
    // of the document, which then does not grow the storage again. Null otherwise.
    char* RoomInStream(std::size_t length) const
    {
        if (!m_pMemory)
            return nullptr;
        Streams::DynamicMemStreamCore& core = *m_pMemory->GetCore();
        const long long end =
            static_cast<long long>(core.GetByteSize()) + static_cast<long long>(length) + kRoomAfterValue;
        if (core.BytePos() != core.GetByteSize() || end > Streams::DynamicMemStreamCore::kMaxByteSize)
            return nullptr;
        core.PreAlloc(static_cast<int>(end));
        long long room = 0;
        char* const to = core.SpareAtEnd_(room);
        return to != nullptr && room >= static_cast<long long>(length) ? to : nullptr;
    }
    void RoomUsed(std::size_t length) const
    {
        m_pMemory->GetCore()->SpareUsed_(static_cast<long long>(length));
    }

private:
    static constexpr long long kRoomAfterValue = 4096;

    // The growing memory stream behind `stream`, or null; valid while the stream is held.
    static Streams::DynamicMemTextWriteStreamT<char>* MemoryStreamOf(Streams::TextWriteStreamT<char>& stream)
    {
        void* object = nullptr;
        if (FAILED(
                stream.QueryInterface(uuidT<Streams::DynamicMemTextWriteStreamT<char>>::uuid(), &object)) ||
            !object)
            return nullptr;
        auto* memory = static_cast<Streams::DynamicMemTextWriteStreamT<char>*>(object);
        memory->Release();
        return memory;
    }

    Holdwell::CoPtr<Streams::TextWriteStreamT<char>> m_pStream;
    std::uint32_t m_nCodePage;
    const char* m_pEncoding;
    Streams::DynamicMemTextWriteStreamT<char>* m_pMemory;
};

class WideSink
{
public:
    using Unit = char16_t;

    explicit WideSink(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream) : m_pStream(stream)
    {}

    Streams::TextWriteStreamT<char16_t>& Stream() const { return *m_pStream; }
    std::u16string Declaration() const { return u"<?xml version=\"1.0\"?>"; }
    bool PutChar(char16_t*& to, const char16_t* units, std::size_t n) const
    {
        std::copy(units, units + n, to);
        to += n;
        return true;
    }

private:
    Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> m_pStream;
};

// Each call lays its text out in the writer's buffer, which goes to the stream in one
// piece at the call's end; an open start tag waits there for its attributes and goes
// with the text that closes it. The stream indents a line when its first character
// is written: what the buffer holds goes before the indentation changes, and every
// line end the writer lays out is followed by the rest of its tag in the same piece.
template <class Sink>
class XMLWriteStream : public Holdwell::UnknownImplBase, public IXMLWriteStream
{
public:
    using Unit = typename Sink::Unit;

    explicit XMLWriteStream(const Sink& sink) : m_Sink(sink) {}
    XMLWriteStream(const XMLWriteStream&) = delete;
    XMLWriteStream& operator=(const XMLWriteStream&) = delete;
    // A start tag still open reaches the stream as it stands.
    ~XMLWriteStream() override
    {
        try {
            Flush_();
        } catch (...) { // a stream that takes no more has the document as it was
        }
    }

    void StartDocument() override
    {
        if (m_bDeclared)
            Faulter::ThrowAssertException("!m_bDeclared", kSource, __LINE__);
        Declare_();
        Flush_();
    }

    void OpenElement(const Textura::LightStringT<char16_t>& name) override
    {
        if (name.Length() == 0)
            Faulter::ThrowAssertException("!name.IsEmpty()", kSource, __LINE__);
        if (!m_bDeclared) {
            Declare_();
            Flush_();
        }
        const bool inText = !m_Open.empty() && m_Open.back().hasText;
        if (m_bStartTagOpen)
            CloseStartTag_();
        Unit* to = Room_(3 + kMaxUnits * static_cast<std::size_t>(name.Length()));
        if (!inText)
            to = Put_(to, "\r\n");
        *to++ = Unit('<');
        Unit* const laidName = to;
        to = Lay_(to, name, false);
        m_Open.push_back(OpenElementT{m_Names.size(), false});
        m_Names.append(laidName, to);
        Laid_(to);
        m_bStartTagOpen = true;
    }

    void WriteAttribute(const Textura::LightStringT<char16_t>& name,
                        const Textura::LightStringT<char16_t>& value) override
    {
        if (!m_bStartTagOpen)
            Faulter::ThrowAssertException("m_bStartTagOpen", kSource, __LINE__);
        Unit* to = Room_(4 + kMaxUnits * (static_cast<std::size_t>(name.Length()) +
                                          static_cast<std::size_t>(value.Length())));
        *to++ = Unit(' ');
        to = Lay_(to, name, false);
        to = Put_(to, "=\"");
        to = Lay_(to, value, true);
        *to++ = Unit('"');
        Laid_(to);
    }

    void WriteLaidOutAttribute(const Textura::LightStringT<char16_t>& name,
                               const IXMLAttributeLayout& value) override
    {
        if (!m_bStartTagOpen)
            Faulter::ThrowAssertException("m_bStartTagOpen", kSource, __LINE__);
        const std::size_t length = value.GetLength();
        Unit* to = Room_(4 + kMaxUnits * static_cast<std::size_t>(name.Length()) + length);
        *to++ = Unit(' ');
        to = Lay_(to, name, false);
        to = Put_(to, "=\"");
        if constexpr (sizeof(Unit) == 1) {
            // A long value goes straight into a memory stream's storage, not through
            // the buffer and a copy with the stream's search for line ends.
            if (length >= kValueInStream) {
                Laid_(to);
                Flush_();
                if (char* const at = m_Sink.RoomInStream(length)) {
                    // Cleared first: a clear takes the storage's lines without reading
                    // them, where the layout's stores read each line of the fresh
                    // storage first (up to 0.4 ms of a 2.2-MB value, 0.05 ms cleared).
                    std::memset(at, 0, length);
                    value.Lay(at);
                    m_Sink.RoomUsed(length);
                    Laid_(Put_(Room_(1), "\""));
                    return;
                }
                to = Room_(length + 1);
            }
            value.Lay(to);
        } else { // ASCII widens unit by unit
            const std::unique_ptr<char[]> ascii = std::make_unique_for_overwrite<char[]>(length);
            value.Lay(ascii.get());
            std::copy_n(ascii.get(), length, to);
        }
        to += length;
        *to++ = Unit('"');
        Laid_(to);
    }

    void WriteText(const Textura::LightStringT<char16_t>& text) override
    {
        if (m_Open.empty())
            Faulter::ThrowAssertException("m_Open.Count() > 0", kSource, __LINE__);
        if (text.Length() == 0)
            return;
        if (m_bStartTagOpen) {
            CloseStartTag_();
            m_bStartTagOpen = false;
        }
        m_Open.back().hasText = true;
        Laid_(Lay_(Room_(kMaxUnits * static_cast<std::size_t>(text.Length())), text, true));
        Flush_();
    }

    void CloseElement() override
    {
        if (m_Open.empty())
            Faulter::ThrowAssertException("m_Open.Count() > 0", kSource, __LINE__);
        const OpenElementT innermost = m_Open.back();
        const std::size_t nameLength = m_Names.size() - innermost.name;
        if (m_bStartTagOpen) {
            Laid_(Put_(Room_(2), "/>"));
            m_bStartTagOpen = false;
        } else {
            ChangeIndent_(false);
            Unit* to = Room_(5 + nameLength);
            if (!innermost.hasText)
                to = Put_(to, "\r\n");
            to = Put_(to, "</");
            to = std::copy_n(m_Names.data() + innermost.name, nameLength, to);
            *to++ = Unit('>');
            Laid_(to);
        }
        m_Names.resize(innermost.name);
        m_Open.pop_back();
        Flush_();
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IXMLWriteStream>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    struct OpenElementT
    {
        std::size_t name; // where its name starts in m_Names
        bool hasText;
    };

    void Declare_()
    {
        const std::basic_string<Unit> declaration = m_Sink.Declaration();
        Laid_(std::copy(declaration.begin(), declaration.end(), Room_(declaration.size())));
        m_bDeclared = true;
    }

    // The ">" of the open start tag, and the indentation one step in for its content.
    void CloseStartTag_()
    {
        Laid_(Put_(Room_(1), ">"));
        ChangeIndent_(true);
    }

    // Room for `n` more units after what is laid out, where the caller lays them out
    // and hands the end of what it laid out to Laid_.
    Unit* Room_(std::size_t n)
    {
        if (m_nRoom - m_nLaid < n) {
            // New room is left as it comes: a value's room is kMaxUnits a unit, many
            // times what it takes, and filling it first cost more than laying it out.
            const std::size_t size = std::max(2 * m_nRoom, m_nLaid + n);
            std::unique_ptr<Unit[]> grown = std::make_unique_for_overwrite<Unit[]>(size);
            std::copy_n(m_pRoom.get(), m_nLaid, grown.get());
            m_pRoom = std::move(grown);
            m_nRoom = size;
        }
        return m_pRoom.get() + m_nLaid;
    }
    void Laid_(const Unit* end) { m_nLaid = static_cast<std::size_t>(end - m_pRoom.get()); }

    static Unit* Put_(Unit* to, const char* ascii)
    {
        for (; *ascii; ++ascii)
            *to++ = static_cast<Unit>(*ascii);
        return to;
    }

    // The stream's indentation one step in or out, for the lines that follow.
    void ChangeIndent_(bool in)
    {
        Flush_(); // what is laid out so far starts its lines at the old indentation
        if (in)
            m_Sink.Stream().Indent();
        else
            m_Sink.Stream().Unindent();
    }

    // Writes what is laid out to the stream, which keeps the line ends and indentation rules.
    void Flush_()
    {
        if (m_nLaid == 0)
            return;
        struct Clear
        {
            std::size_t& laid;
            ~Clear() { laid = 0; }
        } clear{m_nLaid};
        m_Sink.Stream().WriteString(m_pRoom.get(), static_cast<int>(m_nLaid));
    }

    // Lays out UTF-16 text at `to`, which has room for its longest layout (kMaxUnits a
    // unit), and gives the end of the layout; `escape` for attribute values and
    // character data.
    Unit* Lay_(Unit* to, const Textura::LightStringT<char16_t>& text, bool escape) const
    {
        const char16_t* p = text.c_str();
        const char16_t* const end = p + text.Length();
        const bool* const plain = escape ? kPlain.escaped : kPlain.name;
        while (p < end) {
            if (escape)
                LayPlainRun(p, end, to);
            // What the run left up to the next unit that does not stand for itself.
            while (p < end && *p < 0x80 && plain[*p])
                *to++ = static_cast<Unit>(*p++);
            if (p == end)
                break;
            const char32_t c = ReadXMLChar(p, end);
            if (const char* reference = escape ? ReferenceFor(c) : nullptr) {
                to = Put_(to, reference);
                continue;
            }
            if (c < 0x80) { // every code page of the stream holds ASCII
                *to++ = static_cast<Unit>(c);
                continue;
            }
            char16_t units[2] = {static_cast<char16_t>(c), 0};
            std::size_t n = 1;
            if (c >= 0x10000) {
                units[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                units[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
                n = 2;
            }
            if (!m_Sink.PutChar(to, units, n)) // not in the code page: a character reference
                to = Put_(to, ("&#" + std::to_string(static_cast<unsigned long>(c)) + ";").c_str());
        }
        return to;
    }

    Sink m_Sink;
    std::unique_ptr<Unit[]> m_pRoom; // what is laid out and not written yet, then room
    std::size_t m_nRoom = 0;
    std::size_t m_nLaid = 0;
    std::basic_string<Unit> m_Names;  // the open elements' names as written, one after another
    std::vector<OpenElementT> m_Open; // the open elements, innermost last
    bool m_bDeclared = false;
    bool m_bStartTagOpen = false;
};

} // namespace

char32_t ReadXMLChar(const char16_t*& p, const char16_t* end)
{
    char32_t c = *p++;
    if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
    return IsXmlChar(c) ? c : 0xFFFD;
}

IXMLWriteStreamPtr CreateXMLWriteStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
                                        std::uint32_t codePage)
{
    if (!stream)
        Faulter::ThrowAssertException("stream != NULL", kSource, __LINE__);
    for (const Encoding& encoding : kEncodings) {
        if (encoding.codePage == codePage)
            return IXMLWriteStreamPtr(new Holdwell::UnknownImplT<XMLWriteStream<NarrowSink>>(
                NarrowSink(stream, codePage, encoding.name)));
    }
    Faulter::ThrowException("The code page %u has no XML encoding name.", codePage);
}

IXMLWriteStreamPtr CreateXMLWriteStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream)
{
    if (!stream)
        Faulter::ThrowAssertException("stream != NULL", kSource, __LINE__);
    return IXMLWriteStreamPtr(new Holdwell::UnknownImplT<XMLWriteStream<WideSink>>(WideSink(stream)));
}

} // namespace vosk
