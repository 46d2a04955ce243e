/*
 * Writes an XML document piece by piece to a narrow or a wide text stream and checks on the way
 * that elements nest and that attributes and text come where they may. A start tag is left without
 * its '>' until the next item arrives, so that an element ended at once can close as '/>'. Names
 * of open elements lie end to end in m_OpenNames, with their ends in m_OpenEnds, and end tags are
 * written from there. Markup goes either straight into the buffers of m_Scratch or through an
 * XMLOutput object, and the two ways have to produce the same text. Held text belongs to the
 * current stream and its settings, so it is flushed before either of them changes.
 */
#include "markwell_xmlwritestream.h"

#include "markwell_xmloutput.h"

#include <Faulter_Errors.h>

#include <algorithm>
#include <charconv>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Markwell {

namespace {

// Runs `path` out of line: a write's path through an output object or the piecewise
// writes stays apart from the held path's code, which the writes of most texts take.
template <class Path>
[[gnu::noinline]] void OutOfLine(const Path& path)
{
    path();
}

const char kSource[] = "markwell_xmlwritestream";

bool HasLineFeed(const Textura::LightStringT<char16_t>& text)
{
    return std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length())).find(u'\n') !=
           std::u16string_view::npos;
}

// Whether two names of `length` units are the same: names are short, a call to compare
// them would cost more than the comparison. With SSE2 a name of eight units and more
// is compared eight units at a time, its last ones as the block that ends with them.
bool SameUnits(const char16_t* a, const char16_t* b, std::size_t length)
{
#if defined(__SSE2__)
    if (length >= 8) {
        const auto differ = [&](std::size_t at) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
            // The mask has one bit for each of the 16 bytes, and an equal unit sets both of its
            // bits, so 0xFFFF means that all eight units agree.
            return _mm_movemask_epi8(_mm_cmpeq_epi16(x, y)) != 0xFFFF;
        };
        // With 11 units the loop compares units 0 to 7 and stops at i = 8; the last block then
        // starts at 11 - 8 = 3 and covers units 3 to 10. The overlap is harmless, and nothing past
        // the names is read. With 16 units the loop ends at i == length and no last block is
        // needed.
        std::size_t i = 0;
        for (; i + 8 <= length; i += 8) {
            if (differ(i))
                return false;
        }
        return i == length || !differ(length - 8);
    }
#endif
    for (std::size_t i = 0; i < length; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Runs before a caller changes anything, so a null stream is refused while the old stream and its
// held text are still in place.
template <class Stream>
void CheckStream(const Holdwell::CoPtr<Stream>& stream)
{
    if (!stream)
        Faulter::ThrowAssertException("!pStream.IsEmpty()", kSource, __LINE__);
}

} // namespace

namespace {

// Room for the names of the open elements of most documents, made once for a stream
// rather than grown element by element.
constexpr std::size_t kOpenNameRoom = 64;
// Counts open elements, not units. Neither this nor the room for names is a limit: deeper nesting
// merely makes the containers grow.
constexpr std::size_t kOpenElementRoom = 8;
// Room for the held text of most documents, which laid out reach the stream in one write.
constexpr std::size_t kHeldRoom = 4096;

} // namespace

XMLWriteStream::XMLWriteStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
                               bool encodeWhitespaces)
{
    m_OpenNames.reserve(kOpenNameRoom);
    m_OpenEnds.reserve(kOpenElementRoom);
    SetStream(stream, encodeWhitespaces);
}

XMLWriteStream::XMLWriteStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                               bool encodeWhitespaces)
{
    m_OpenNames.reserve(kOpenNameRoom);
    m_OpenEnds.reserve(kOpenElementRoom);
    SetStream(stream, encodeWhitespaces);
}

// Makes no call to FlushHeldOutput, so whoever holds output flushes it before giving up the last
// reference.
XMLWriteStream::~XMLWriteStream() = default;

// Returns to the state before the first item. The stream, the whitespace flag, the hold mode and
// text already held are left alone, which is why SetStream flushes before it comes here.
void XMLWriteStream::Reset()
{
    m_OpenNames.clear();
    m_OpenEnds.clear();
    m_bStartTagOpen = false;
    m_bAtStart = true;
    m_bWritingComment = false;
    m_Scratch.inComment = false;
    m_Scratch.lastHyphen = false;
    m_Layout = XMLLayout();
}

// The order matters: the flush needs the old stream still set, because the held text was meant for
// it. One of the two pointers is then cleared, since the other methods take a non-null m_pNarrow
// to mean narrow output and otherwise use m_pWide.
void XMLWriteStream::SetStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
                               bool encodeWhitespaces)
{
    CheckStream(stream);
    FlushHeldOutput();
    m_pNarrow = stream;
    m_pWide = nullptr;
    m_bEncodeWhitespaces = encodeWhitespaces;
    Reset();
}

void XMLWriteStream::SetStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                               bool encodeWhitespaces)
{
    CheckStream(stream);
    FlushHeldOutput();
    m_pWide = stream;
    m_pNarrow = nullptr;
    m_bEncodeWhitespaces = encodeWhitespaces;
    Reset();
}

Holdwell::CoPtr<Streams::IWriteStream> XMLWriteStream::GetRawStream() const
{
    // Bytes written there must follow what is held.
    const_cast<XMLWriteStream*>(this)->FlushHeldOutput();
    using Raw = Holdwell::CoPtr<Streams::IWriteStream>;
    return m_pNarrow ? Raw(m_pNarrow) : Raw(m_pWide);
}

bool XMLWriteStream::GetIgnoreIndents() const
{
    return m_pNarrow ? m_pNarrow->GetNoIndent() : m_pWide->GetNoIndent();
}

void XMLWriteStream::SetIgnoreIndents(bool value)
{
    // What is held was written under the old setting, so it leaves before the stream learns of the
    // new one.
    FlushHeldOutput();
    // Text laid out from here on takes the new setting first.
    m_Layout = XMLLayout();
    if (m_pNarrow)
        m_pNarrow->SetNoIndent(value);
    else
        m_pWide->SetNoIndent(value);
}

void XMLWriteStream::SetHoldOutput(bool value)
{
    if (!value) {
        // Has to come before m_bHold is cleared: FlushHeldOutput returns at once when holding is
        // off, and the text would stay in the buffer.
        FlushHeldOutput();
        m_Layout = XMLLayout();
    }
    m_bHold = value;
    // Held text collects up to the next change of indentation: room for the usual
    // run of it is made once rather than grown piece by piece.
    if (value) {
        // Just the buffer that matches the current stream gets its room. A later change to a
        // stream of the other width costs some growth and nothing else.
        if (m_pNarrow)
            m_Scratch.bytes.reserve(kHeldRoom);
        else
            m_Scratch.units.reserve(kHeldRoom);
    }
}

void XMLWriteStream::FlushHeldOutput()
{
    // Without a stream there is nowhere to write, which is the case when a constructor calls
    // SetStream for the first time.
    if (!m_bHold || (m_pNarrow.IsNull() && m_pWide.IsNull()))
        return;
    // Nothing held, a flush writes nothing and changes no state.
    if (m_pNarrow ? m_Scratch.bytes.empty() : m_Scratch.units.empty())
        return;
    Out().Flush();
}

// From here on line breaks and their indentation are composed in the buffer from m_Layout instead
// of being left to the stream. What was held earlier is flushed first, so the buffer never mixes
// the two kinds of text. Inside a comment the call flushes but starts no layout, in line with
// BeginWriteComment, which ends it.
void XMLWriteStream::BeginLayout()
{
    if (!m_bHold)
        Faulter::ThrowAssertException("m_bHold", kSource, __LINE__);
    FlushHeldOutput();
    if (m_Scratch.inComment)
        return;
    const bool noIndent = m_pNarrow ? m_pNarrow->GetNoIndent() : m_pWide->GetNoIndent();
    const int indent = m_pNarrow ? m_pNarrow->GetIndent() : m_pWide->GetIndent();
    m_Layout.laidOut = true;
    // An indentation of 4 gives 4; no indentation, 0 or a negative one gives 0. The test has to
    // precede the cast, which would turn -1 into a huge unsigned number.
    m_Layout.lineIndent = noIndent || indent <= 0 ? 0 : static_cast<std::size_t>(indent);
}

// Throws the held text away without writing it. The open elements and the layout stay as they are,
// so they still count markup that was dropped here.
void XMLWriteStream::DropHeldOutput()
{
    m_Scratch.bytes.clear();
    m_Scratch.units.clear();
}

void XMLWriteStream::Release() const
{
    // fetch_sub returns the count before the decrement, so 1 means that this was the last
    // reference. The acquire and release order lets the deleting thread see what other threads
    // wrote before they released theirs.
    if (m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

Holdwell::RefPtr<XMLWriteStream> XMLWriteStream::Self() const
{
    return Holdwell::RefPtr<XMLWriteStream>(const_cast<XMLWriteStream*>(this), true);
}

// ---- structure -----------------------------------------------------------------------------

void XMLWriteStream::CloseStartTag_()
{
    // In a laid out buffer the '>' and the deeper indentation touch nothing but m_Scratch and
    // m_Layout; the new depth shows with the next line break. Without a layout the stream has to
    // learn of the indentation, so the work goes through an output object.
    if (m_Layout.laidOut && HoldsDirectly_()) {
        // One unit, pushed in line.
        if (m_pNarrow)
            m_Scratch.bytes.push_back('>');
        else
            m_Scratch.units.push_back(u'>');
        HoldIndent_(true);
        m_bStartTagOpen = false;
        return;
    }
    CloseStartTagThroughOutput_();
}

// The paths through an output object, out of line: the held path, which most writes
// take, stays compact without the object's code.
[[gnu::noinline]] void XMLWriteStream::CloseStartTagThroughOutput_()
{
    XMLOutput out = Out();
    out.Markup('>');
    out.Indent();
    m_bStartTagOpen = false;
}

[[gnu::noinline]] bool XMLWriteStream::BeginElementThroughOutput_(const Textura::LightStringT<char16_t>& name,
                                                                  bool closeStartTag)
{
    XMLOutput out = Out();
    BreakLineBeforeItem(out);
    // With closeStartTag the '>' goes out together with the name and the indentation deepens at
    // once. Otherwise m_bStartTagOpen records that the '>' is still owed.
    const bool usual = out.Name("<", name, closeStartTag ? std::string_view(">") : std::string_view());
    if (closeStartTag) {
        out.Indent();
    } else {
        m_bStartTagOpen = true;
    }
    return usual;
}

[[gnu::noinline]] void XMLWriteStream::EndElementThroughOutput_(bool startTagOpen,
                                                                const Textura::LightStringT<char16_t>& name)
{
    XMLOutput out = Out();
    // A start tag that was never closed has not deepened the indentation, so there is nothing to
    // take back before '/>'.
    if (startTagOpen) {
        out.Markup("/>");
        return;
    }
    // Comes before the line break, so that the end tag lines up with its start tag and not with
    // the content.
    out.Unindent();
    out.NameOnNewLine("</", name, ">");
}

// An empty name fails before anything is written, even before the parent's start tag gets its '>'.
// The name is pushed last, because the write itself reports whether the name is a usual one, and
// that is stored along with it.
void XMLWriteStream::BeginWriteElement(const Textura::LightStringT<char16_t>& name, bool closeStartTag)
{
    if (name.Length() == 0)
        Faulter::ThrowException("Cannot write element with empty name.");
    FlushOpenElementTag();
    bool usual = false;
    if (!closeStartTag && HoldsDirectly_()) {
        usual = XMLOutput::HoldName(m_Scratch, GetEncoding(), LineBreak_(), "<", name, {});
        m_bStartTagOpen = true;
    } else {
        usual = BeginElementThroughOutput_(name, closeStartTag);
    }
    m_bAtStart = false;
    PushOpenName_(name, usual);
}

void XMLWriteStream::WriteStartTag(const Textura::LightStringT<char16_t>& name,
                                   std::span<const XMLOutput::AttributeText> attributes)
{
    // An empty name fails where the piecewise writes fail.
    const bool named = std::all_of(attributes.begin(), attributes.end(),
                                   [](const XMLOutput::AttributeText& a) { return a.name.Length() != 0; });
    // With an empty name among the attributes the whole tag takes the piecewise way. If the second
    // of three names is empty, the element and its first attribute are written and the second
    // attribute then throws, just as separate calls would do.
    if (name.Length() != 0 && named) {
        FlushOpenElementTag();
        if (HoldsDirectly_()) {
            const bool usual = XMLOutput::HoldTag(m_Scratch, GetEncoding(), LineBreak_(), "<", name,
                                                  attributes, m_bEncodeWhitespaces, {});
            m_bStartTagOpen = true;
            m_bAtStart = false;
            PushOpenName_(name, usual);
            return;
        }
    }
    // The parent's start tag may have been closed above already. BeginWriteElement asks for that
    // again and then finds no start tag open.
    BeginWriteElement(name);
    for (const XMLOutput::AttributeText& attribute : attributes)
        WriteAttribute(attribute.name, attribute.value);
}

void XMLWriteStream::WriteStartTag(const XMLStartTagTemplate& tag,
                                   std::span<const XMLStartTagTemplate::Value> attributes)
{
    // Works like the overload above, but the template already knows whether its name is a usual
    // one, so the write need not report it. A template with an empty name falls through to
    // BeginWriteElement, which throws.
    if (tag.Named()) {
        FlushOpenElementTag();
        if (HoldsDirectly_()) {
            XMLOutput::HoldStartTag(m_Scratch, GetEncoding(), LineBreak_(), tag, attributes,
                                    m_bEncodeWhitespaces);
            m_bStartTagOpen = true;
            m_bAtStart = false;
            PushOpenName_(tag.Name(), tag.Usual());
            return;
        }
    }
    OutOfLine([&] {
        BeginWriteElement(tag.Name());
        for (const XMLStartTagTemplate::Value& attribute : attributes)
            WriteAttribute(tag.AttributeName(attribute.attribute), attribute.text);
    });
}

void XMLWriteStream::PushOpenName_(const Textura::LightStringT<char16_t>& name, bool usual)
{
    // A sibling of the element closed last mostly has its name, which is still in place.
    const std::size_t start = m_OpenEnds.empty() ? 0 : OpenEnd_(m_OpenEnds.back());
    const auto length = static_cast<std::size_t>(name.Length());
    // Say element a is open and its child b was just closed: m_OpenNames still holds "ab" and
    // start is 1. A new child b matches, and just its end is pushed. A new child bc needs 3 units
    // where there are 2, so the string is cut to "a" and becomes "abc". If a new child i follows
    // item, the old letters stay behind it, but they lie past the pushed end and the next child
    // overwrites them unless they happen to be its name.
    if (m_OpenNames.size() < start + length || !SameUnits(m_OpenNames.data() + start, name.c_str(), length)) {
        m_OpenNames.resize(start);
        m_OpenNames.append(name.c_str(), length);
    }
    // The end and the flag share one number, with the flag in the lowest bit: a usual name that
    // ends at 5 is stored as 5 * 2 + 1 = 11. OpenEnd_ gives back the end, and EndWriteElement
    // tests the bit.
    m_OpenEnds.push_back((start + length) << 1 | (usual ? 1 : 0));
}

void XMLWriteStream::EndWriteElement(const Textura::LightStringT<char16_t>& name)
{
    if (m_OpenEnds.empty())
        Faulter::ThrowException("Attempt to close not opened element.");
    // The name stays in place until the next element starts.
    const std::size_t entry = m_OpenEnds.back();
    const std::size_t end = OpenEnd_(entry);
    m_OpenEnds.pop_back();
    const std::size_t start = m_OpenEnds.empty() ? 0 : OpenEnd_(m_OpenEnds.back());
    // The length has to be given, since units of an earlier, longer name may follow this one in
    // m_OpenNames.
    const Textura::LightStringT<char16_t> pending(m_OpenNames.data() + start, static_cast<int>(end - start));
    const auto given = static_cast<std::size_t>(name.Length());
    // An empty name closes whatever element is pending. A given name has to equal the pending one
    // in length and in every unit.
    if (given != 0 && (given != end - start || !SameUnits(name.c_str(), pending.c_str(), given)))
        Faulter::ThrowException(u"Attempt to close element %s when %s is pending.",
                                Textura::StringT<char16_t>(name).c_str(),
                                Textura::StringT<char16_t>(pending).c_str());
    if (m_bStartTagOpen) {
        if (HoldsDirectly_())
            XMLOutput::HoldMarkup(m_Scratch, GetEncoding(), "/>");
        else
            EndElementThroughOutput_(true, pending);
        m_bStartTagOpen = false;
        return;
    }
    // Holding is not enough here: without a layout the change of indentation belongs to the
    // stream, and the end tag goes through an output object.
    if (m_Layout.laidOut && HoldsDirectly_()) {
        HoldIndent_(false);
        // Read after HoldIndent_ has taken back one level, so the end tag gets the indentation of
        // its start tag. Made earlier, the line break would carry that of the content.
        const XMLLineBreak lineBreak{true, m_Layout.lineIndent};
        if (entry & 1)
            XMLOutput::HoldEndTag(m_Scratch, GetEncoding(), lineBreak.indent, pending.c_str(), end - start);
        else
            XMLOutput::HoldName(m_Scratch, GetEncoding(), lineBreak, "</", pending, ">");
        return;
    }
    EndElementThroughOutput_(false, pending);
}

void XMLWriteStream::WriteEmptyElement(const Name& name, std::span<const XMLOutput::AttributeText> attributes)
{
    // Held, the start tag and its closing join the buffer as one piece would.
    WriteStartTag(name, attributes);
    EndWriteElement(name);
}

void XMLWriteStream::WriteEmptyElement(const XMLEmptyElementTemplate& element, std::span<const Name> values)
{
    // Fewer values than the template has attributes are allowed: values go with the template's
    // attributes by position, and those left over are not written.
    if (values.size() > element.AttributeCount())
        Faulter::ThrowAssertException("values.size() <= element.AttributeCount()", kSource, __LINE__);
    if (element.Named()) {
        FlushOpenElementTag();
        // Written in one piece, the element is open at no time, so it neither enters m_OpenEnds
        // nor sets m_bStartTagOpen.
        if (HoldsDirectly_()) {
            XMLOutput::HoldEmptyElement(m_Scratch, GetEncoding(), LineBreak_(), element, values,
                                        m_bEncodeWhitespaces);
            m_bAtStart = false;
            return;
        }
    }
    const Name name = element.Name();
    BeginWriteElement(name);
    for (std::size_t i = 0; i < values.size(); ++i)
        WriteAttribute(element.AttributeName(i), values[i]);
    EndWriteElement(name);
}

// Writes a run of elements from one template. The values of all elements lie in one row, and
// counts says how many each takes: with counts 2, 0, 1 the first takes values 0 and 1, the second
// none and the third value 2. The counts are checked against the template and against the number
// of values before any output.
void XMLWriteStream::WriteEmptyElements(const XMLEmptyElementTemplate& element, std::span<const Name> values,
                                        std::span<const std::uint8_t> counts)
{
    std::size_t total = 0;
    for (const std::uint8_t count : counts) {
        if (count > element.AttributeCount())
            Faulter::ThrowAssertException("count <= element.AttributeCount()", kSource, __LINE__);
        total += count;
    }
    if (total != values.size())
        Faulter::ThrowAssertException("total == values.size()", kSource, __LINE__);
    // An empty run leaves even the start tag of the parent open, so that element can still end as
    // '/>'.
    if (counts.empty())
        return;
    if (element.Named()) {
        FlushOpenElementTag();
        if (HoldsDirectly_()) {
            // Each element after the first starts a line as it would after the one before.
            XMLOutput::HoldEmptyElements(m_Scratch, GetEncoding(), LineBreak_(),
                                         XMLLineBreak{true, m_Layout.lineIndent}, element, values, counts,
                                         m_bEncodeWhitespaces);
            m_bAtStart = false;
            return;
        }
    }
    // The step adds the count of the element just written and then moves on: for counts 2, 0, 1
    // the values start at 0, 2 and 2.
    for (std::size_t e = 0, v = 0; e < counts.size(); v += counts[e++])
        WriteEmptyElement(element, values.subspan(v, counts[e]));
}

void XMLWriteStream::CheckNoOpenElementsLeft() const
{
    // Catches a start tag still waiting for its '>' as well, because its element is entered in
    // m_OpenEnds when the tag is written.
    if (!m_OpenEnds.empty())
        Faulter::ThrowException("Some elements still open.");
}

void XMLWriteStream::WriteElement(const XMLElement& element)
{
    FlushOpenElementTag();
    XMLOutput out = Out();
    BreakLineBeforeItem(out);
    element.WriteTo(out, m_bEncodeWhitespaces);
}

void XMLWriteStream::WriteElement(const Textura::LightStringT<char16_t>& name,
                                  const Textura::LightStringT<char16_t>& text)
{
    // A text with line feeds goes through the tree, whose change of indentation then matters for
    // the lines after the first.
    if (HasLineFeed(text)) {
        XMLElement element(name);
        element.SetText(text);
        WriteElement(element);
        return;
    }
    // On one line the element is written as its tree would write it, without the
    // tree: its escaped text holds no line end, so the tree's change of indentation
    // around it changes nothing.
    FlushOpenElementTag();
    // UTF-8 element text keeps its spaces whatever the flag says.
    const bool encodeWhitespaces = m_bEncodeWhitespaces && !m_pNarrow;
    // HoldTextElement may decline, and then the element is written piece by piece below.
    if (HoldsDirectly_() &&
        XMLOutput::HoldTextElement(m_Scratch, GetEncoding(), LineBreak_(), name, text, encodeWhitespaces))
        return;
    OutOfLine([&] {
        XMLOutput out = Out();
        BreakLineBeforeItem(out);
        out.Markup('<');
        out.Plain(name);
        if (text.Length() == 0) {
            out.Markup("/>");
            return;
        }
        out.Markup('>');
        out.Escaped(text, encodeWhitespaces);
        out.Markup("</");
        out.Plain(name);
        out.Markup('>');
    });
}

void XMLWriteStream::WritePI(const ProcessingInstruction& instruction)
{
    FlushOpenElementTag();
    XMLOutput out = Out();
    BreakLineBeforeItem(out);
    instruction.WriteTo(out, m_bEncodeWhitespaces);
    m_bAtStart = false;
}

// Writes ready-made markup as an item of its own. It is not recorded as an open element, so markup
// that opens something has to be closed by the caller without help from EndWriteElement.
void XMLWriteStream::WriteItemMarkup(std::string_view ascii)
{
    FlushOpenElementTag();
    if (HoldsDirectly_()) {
        // The empty name lets HoldName write the line break and the markup alone.
        XMLOutput::HoldName(m_Scratch, GetEncoding(), LineBreak_(), ascii, Name(), {});
    } else {
        OutOfLine([&] {
            XMLOutput out = Out();
            BreakLineBeforeItem(out);
            out.Markup(ascii);
        });
    }
    m_bAtStart = false;
}

void XMLWriteStream::WriteComment(const Textura::LightStringT<char16_t>& text)
{
    if (m_bWritingComment)
        Faulter::ThrowAssertException("!m_bWritingComment", kSource, __LINE__);
    // One decision serves both ends: a text with a line feed gets a line of its own after the
    // opening and before the closing.
    const bool lineBreak = HasLineFeed(text);
    BeginWriteComment(text, lineBreak);
    EndWriteComment(lineBreak);
}

void XMLWriteStream::BeginWriteComment(const Textura::LightStringT<char16_t>& text, bool lineBreak)
{
    if (m_bWritingComment)
        Faulter::ThrowAssertException("!m_bWritingComment", kSource, __LINE__);
    FlushOpenElementTag();
    m_bWritingComment = true;
    XMLOutput out = Out();
    BreakLineBeforeItem(out);
    out.Markup("<!-- ");
    if (lineBreak)
        out.EndOfLine();
    // From here to the closing everything written, the text and whatever the caller
    // writes inside the comment, gets a space between two hyphens (XMLOutput::Flush).
    out.EndLayout();
    // Set after the opening, whose own two hyphens have to stay together.
    m_Scratch.inComment = true;
    // What precedes the text is a blank or a line end, so a hyphen that starts the text needs no
    // space before it.
    m_Scratch.lastHyphen = false;
    out.Plain(text);
}

void XMLWriteStream::EndWriteComment(bool lineBreak)
{
    if (!m_bWritingComment)
        Faulter::ThrowAssertException("m_bWritingComment", kSource, __LINE__);
    XMLOutput out = Out();
    if (lineBreak)
        out.EndOfLine();
    // The text has to pass through Flush before lastHyphen tells how it ended.
    out.Flush();
    // Nor may the comment end in a hyphen.
    if (m_Scratch.lastHyphen)
        out.Markup(' ');
    // Switched off before the closing is written, or its hyphens would be parted too.
    m_Scratch.inComment = false;
    m_Scratch.lastHyphen = false;
    // A narrow stream gets a blank before the closing, a wide one does not. The text "a-"
    // therefore ends with two blanks on a narrow stream and with one on a wide stream, while "a"
    // ends with one and none.
    out.Markup(m_pNarrow ? " -->" : "-->");
    m_bWritingComment = false;
}

void XMLWriteStream::WriteCData(const Textura::LightStringT<char16_t>& text)
{
    FlushOpenElementTag();
    XMLOutput out = Out();
    BreakLineBeforeItem(out);
    const bool multiLine = HasLineFeed(text);
    out.Markup("<![CDATA[");
    if (multiLine) {
        // This line end falls inside the section, so a reader of the document gets it as part of
        // the text.
        out.EndOfLine();
        out.Indent();
    }
    // "]]>" would end the section: it is split over two.
    std::u16string& body = out.Work();
    body.clear();
    AppendSanitized(body, text.c_str(), static_cast<std::size_t>(text.Length()));
    // In "a]]>b" the match is at 1, and 15 units replace its 3: the first section ends after "]]"
    // and the second begins with ">". The replacement contains "]]>" itself, so the search goes on
    // behind it, at 1 + 15; from 1 it would find its own insertion without end.
    for (std::size_t at = body.find(u"]]>"); at != std::u16string::npos; at = body.find(u"]]>", at + 15))
        body.replace(at, 3, u"]]]]><![CDATA[>");
    out.Plain(Textura::LightStringT<char16_t>(body.data(), static_cast<int>(body.size())));
    if (multiLine)
        out.Unindent();
    out.Markup("]]>");
    if (multiLine)
        out.EndOfLine();
    m_bAtStart = false;
}

void XMLWriteStream::CheckInsideElement() const
{
    if (m_OpenEnds.empty())
        Faulter::ThrowException("Attempt to write misplaced text.");
}

void XMLWriteStream::WriteText(const Textura::LightStringT<char16_t>& text)
{
    // Checked before the start tag is closed, so misplaced text leaves the output as it was.
    CheckInsideElement();
    FlushOpenElementTag();
    Out().Escaped(text, m_bEncodeWhitespaces);
}

void XMLWriteStream::WriteRawText(const Textura::LightStringT<char16_t>& text, bool escape)
{
    if (escape) {
        WriteText(text);
        return;
    }
    CheckInsideElement();
    FlushOpenElementTag();
    // Nothing is escaped here: the caller answers for text that is already well-formed element
    // content.
    Out().Plain(text);
}

// ---- attributes ----------------------------------------------------------------------------

void XMLWriteStream::RaiseMisplacedAttribute_(const Name& name) const
{
    // Reached when an attribute was refused, and it throws either way. The place is looked at
    // first, so an empty name outside a start tag is reported as misplaced.
    if (!m_bStartTagOpen)
        Faulter::ThrowException("Attempt to write misplaced attribute.");
    Faulter::ThrowException("Cannot write attribute with empty name.");
}

// Leaves the value open after its first quote: the caller writes the value and then the closing
// quote through the same output object.
void XMLWriteStream::BeginAttribute(XMLOutput& out, const Name& name)
{
    CheckAttribute_(name);
    out.Name(" ", name, "=\"");
}

void XMLWriteStream::WriteAttribute(const Name& name, const Textura::LightStringT<char16_t>& value,
                                    bool encodeWhitespaces)
{
    CheckAttribute_(name);
    if (m_bHold) {
        XMLOutput::HoldAttribute(m_Scratch, GetEncoding(), name, value, encodeWhitespaces);
        return;
    }
    Out().Attribute(name, value, encodeWhitespaces);
}

void XMLWriteStream::WriteAttributeBytes(const Name& name, std::string_view value)
{
    CheckAttribute_(name);
    const bool plain = m_bHold ? XMLOutput::HoldPlainBytesAttribute(m_Scratch, GetEncoding(), name, value,
                                                                    m_bEncodeWhitespaces)
                               : Out().PlainBytesAttribute(name, value, m_bEncodeWhitespaces);
    // A false answer means that the bytes could not go out as they are. The whole attribute is
    // then written again from the converted text, which relies on the refused attempt having
    // written nothing.
    if (!plain)
        WriteAttribute(name, Textura::StringT<char16_t>(value.data(), static_cast<int>(value.size())));
}

void XMLWriteStream::WriteAttribute(const Name& name, const Textura::LightStringT<char16_t>& value)
{
    WriteAttribute(name, value, m_bEncodeWhitespaces);
}

// Needed for plain pointers: without it the built-in conversion from pointer to bool would win
// over the one to a string class, and the attribute would read "true".
void XMLWriteStream::WriteAttribute(const Name& name, const char16_t* value)
{
    WriteAttribute(name, Textura::LightStringT<char16_t>(value), m_bEncodeWhitespaces);
}

void XMLWriteStream::WriteAttribute(const Name& name, const char16_t* value, bool encodeWhitespaces)
{
    WriteAttribute(name, Textura::LightStringT<char16_t>(value), encodeWhitespaces);
}

// Writes the character itself. Without this overload the value would be promoted to an integer,
// and u'A' would come out as 65.
void XMLWriteStream::WriteAttribute(const Name& name, char16_t value)
{
    WriteAttribute(name, Textura::LightStringT<char16_t>(&value, 1), m_bEncodeWhitespaces);
}

void XMLWriteStream::WriteAttribute(const Name& name, const Textura::StringT<char16_t>& value)
{
    WriteAttribute(name, Textura::LightStringT<char16_t>(value), m_bEncodeWhitespaces);
}

void XMLWriteStream::WriteAttribute(const Name& name, const Textura::StringT<char16_t>& value,
                                    bool encodeWhitespaces)
{
    WriteAttribute(name, Textura::LightStringT<char16_t>(value), encodeWhitespaces);
}

void XMLWriteStream::WriteAttribute(const Name& name, bool value)
{
    WriteAttributeNumber(name, value ? "true" : "false");
}

void XMLWriteStream::WriteAttributeNumber(const Name& name, std::string_view digits)
{
    // A 64-bit decimal has at most 20 characters with its sign, so numbers fit. Anything longer
    // takes the way through the output object below.
    char16_t units[24];
    if (m_bHold && digits.size() <= std::size(units)) {
        // The digits are plain attribute text: as a value they go out unchanged.
        CheckAttribute_(name);
        std::copy(digits.begin(), digits.end(), units);
        XMLOutput::HoldAttribute(m_Scratch, GetEncoding(), name,
                                 Textura::LightStringT<char16_t>(units, static_cast<int>(digits.size())),
                                 false);
        return;
    }
    XMLOutput out = Out();
    BeginAttribute(out, name);
    out.Markup(digits);
    out.Markup('"');
}

// The signed overloads widen to long long and the unsigned ones to unsigned long long, so no value
// changes and two overloads do all the formatting.
void XMLWriteStream::WriteAttribute(const Name& name, short value)
{
    WriteAttribute(name, static_cast<long long>(value));
}

void XMLWriteStream::WriteAttribute(const Name& name, int value)
{
    WriteAttribute(name, static_cast<long long>(value));
}

// std::int64_t is long here, __int64 elsewhere: both widths have their overload.
void XMLWriteStream::WriteAttribute(const Name& name, long value)
{
    WriteAttribute(name, static_cast<long long>(value));
}

void XMLWriteStream::WriteAttribute(const Name& name, unsigned long value)
{
    WriteAttribute(name, static_cast<unsigned long long>(value));
}

void XMLWriteStream::WriteAttribute(const Name& name, long long value)
{
    // The temporary lives until the call has returned, so the digits may point into it.
    WriteAttributeNumber(name, XMLDecimal(value).Digits());
}

void XMLWriteStream::WriteAttribute(const Name& name, unsigned short value)
{
    WriteAttribute(name, static_cast<unsigned long long>(value));
}

void XMLWriteStream::WriteAttribute(const Name& name, unsigned int value)
{
    WriteAttribute(name, static_cast<unsigned long long>(value));
}

void XMLWriteStream::WriteAttribute(const Name& name, unsigned long long value)
{
    WriteAttributeNumber(name, XMLDecimal(value).Digits());
}

void XMLWriteStream::WriteAttribute(const Holdwell::RefPtr<XMLAttribute>& attribute)
{
    if (!attribute)
        Faulter::ThrowAssertException("!pAttribute.IsEmpty()", kSource, __LINE__);
    WriteAttribute(attribute->GetName(), attribute->GetValue());
}

void XMLWriteStream::WriteAttributeIfNotEmpty(const Name& name, const Textura::LightStringT<char16_t>& value)
{
    // An empty value skips the checks too: it raises nothing even where an attribute would be
    // misplaced.
    if (value.Length() != 0)
        WriteAttribute(name, value);
}

void XMLWriteStream::WriteAttributeHex(const Name& name, int value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    // The wider type can hold the magnitude of the smallest int, 2147483648, which int cannot.
    long long magnitude = value;
    const bool negative = magnitude < 0;
    if (negative)
        magnitude = -magnitude;
    char text[16];
    // Filled from the back, since the lowest digit comes out first: 26 gives 0x1A and -26 gives
    // 0x-1A. The loop runs at least once, so 0 gives 0x0. The longest result takes 8 digits, a
    // sign, the prefix and the terminator, 12 of the 16 characters.
    char* p = text + sizeof text;
    *--p = '\0';
    do {
        *--p = kDigits[magnitude & 0xF];
        magnitude >>= 4;
    } while (magnitude != 0);
    if (negative)
        *--p = '-';
    *--p = 'x';
    *--p = '0';
    WriteAttributeNumber(name, p);
}

// Writes two digits a byte and a line end inside the value after each full 70 bytes: 71 bytes give
// 140 digits, a line end and 2 digits, and exactly 70 also end with a line end. With a count of 0
// the value is empty and bytes is not read, so it may be null.
void XMLWriteStream::WriteAttributeHexArray(const Name& name, const unsigned char* bytes, int count)
{
    static const char kDigits[] = "0123456789ABCDEF";
    constexpr int kBytesALine = 70;
    XMLOutput out = Out();
    BeginAttribute(out, name);
    char line[kBytesALine * 2 + 1];
    for (int done = 0; done < count;) {
        const int n = std::min(kBytesALine, count - done);
        for (int i = 0; i < n; ++i) {
            line[2 * i] = kDigits[bytes[done + i] >> 4];
            line[2 * i + 1] = kDigits[bytes[done + i] & 0xF];
        }
        line[2 * n] = '\0';
        out.Markup(line);
        done += n;
        if (n == kBytesALine)
            out.EndOfLine();
    }
    out.Markup('"');
}

void XMLWriteStream::WriteAttributeHexArray(const Name& name, const vosk::ArrayT<unsigned char>& bytes)
{
    // An empty array has no first element to point at, so null is passed with a count of 0.
    WriteAttributeHexArray(name, bytes.Count() ? &bytes[0] : nullptr, bytes.Count());
}

void XMLWriteStream::WriteAttributeHexArray(const Name& name, const Textura::StringT<char>& bytes)
{
    // Read as unsigned: a negative char would give an index outside the digit table.
    WriteAttributeHexArray(name, reinterpret_cast<const unsigned char*>(bytes.c_str()), bytes.Length());
}

// Writes the value unescaped, so the caller makes sure that it holds no double quote and nothing
// else that may not stand in an attribute.
void XMLWriteStream::WriteRawAttribute(const Name& name, const Textura::LightStringT<char16_t>& value)
{
    XMLOutput out = Out();
    BeginAttribute(out, name);
    out.Plain(value);
    out.Markup('"');
}

} // namespace Markwell
