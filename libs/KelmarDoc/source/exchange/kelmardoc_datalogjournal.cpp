/*
 * Decides whether an existing journal can be continued and at which byte, by reading the file in
 * blocks and feeding each byte to small state machines. ScanJournal first rules out an empty or
 * barely begun file, then has HeaderMatcher look for a header whose decoded name equals the wanted
 * connection. If the file ends with the closing tag, the append position follows at once;
 * otherwise EntryScanner walks the markup from the header's end to find the last complete entry.
 * Both machines keep their state between bytes, so markup split across two blocks is still
 * recognised, provided that the bytes arrive in file order without gaps.
 */
#include "exchange/kelmardoc_datalogjournal.h"

#include <platform/codepage.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace KelmarDoc::Private {

namespace {

using String = Textura::StringT<char16_t>;

bool IsXMLSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The opening our writer puts before the connection name; a file that holds no more
// than a part of it (and of the start tag) was cut while it was being started.
constexpr std::string_view kOpening = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DataLog";

// Up to the length of the opening, the bytes must be a prefix of it; beyond that, the whole
// opening must be there and the rest may hold no angle bracket. So a file ending in <DataLog
// ConnectionDef="Ma passes, while one whose start tag was closed does not and is left to the
// header search.
bool IsBeginningOfOpening(std::string_view bytes)
{
    if (bytes.size() <= kOpening.size())
        return kOpening.substr(0, bytes.size()) == bytes;
    if (bytes.substr(0, kOpening.size()) != kOpening)
        return false;
    const std::string_view rest = bytes.substr(kOpening.size());
    return rest.find_first_of("<>") == std::string_view::npos;
}

bool BeginsWith(std::string_view whole, std::string_view part)
{
    // substr clamps to the length of `whole`, so a `part` longer than `whole` compares unequal
    // instead of reading past the end.
    return whole.substr(0, part.size()) == part;
}

// An attribute value as XML reads it: UTF-8 decoded, white space characters as
// blanks, the five entities and the character references resolved. A reference
// that resolves to nothing valid stays as written, so that it matches no name.
String DecodeAttributeValue(const std::string& bytes)
{
    const std::u16string text = platform::FromUtf8(bytes);
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\t' || c == u'\r' || c == u'\n') {
            out += u' ';
            continue;
        }
        // The semicolon is searched for in all the remaining text. In "a & b; c" the name becomes
        // " b", which matches nothing, so the ampersand is kept as an ordinary character.
        const std::size_t end = c == u'&' ? text.find(u';', i) : std::u16string::npos;
        if (end == std::u16string::npos) {
            out += c;
            continue;
        }
        const std::u16string_view name(text.data() + i + 1, end - i - 1);
        char16_t single = 0;
        if (name == u"amp")
            single = u'&';
        else if (name == u"lt")
            single = u'<';
        else if (name == u"gt")
            single = u'>';
        else if (name == u"quot")
            single = u'"';
        else if (name == u"apos")
            single = u'\'';
        // None of the five characters is NUL, so zero means that no named entity matched.
        if (single) {
            out += single;
            i = end;
            continue;
        }
        unsigned long code = 0;
        bool valid = name.size() >= 2 && name[0] == u'#';
        // Only a lower-case x marks a hexadecimal reference; in "#X41" the X is read as a decimal
        // digit, fails, and the reference stays as written.
        const bool hex = valid && (name[1] == u'x');
        for (std::size_t k = hex ? 2 : 1; valid && k < name.size(); ++k) {
            const char16_t d = name[k];
            int digit = -1;
            if (d >= u'0' && d <= u'9')
                digit = d - u'0';
            else if (hex && d >= u'a' && d <= u'f')
                digit = d - u'a' + 10;
            else if (hex && d >= u'A' && d <= u'F')
                digit = d - u'A' + 10;
            // The range is tested before the multiplication, so a long run of digits stops the
            // loop before the number can overflow. For "#x41" the code goes from 4 to 4 * 16 + 1 =
            // 65, the letter A.
            valid = digit >= 0 && code <= 0x10FFFF;
            code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit < 0 ? 0 : digit);
        }
        // The length test rejects "#x" without digits. NUL, surrogate values and anything above
        // 0x10FFFF are refused too, the last because the loop checks the code only before adding a
        // digit.
        valid = valid && name.size() > (hex ? 2u : 1u) && code != 0 && code <= 0x10FFFF &&
                !(code >= 0xD800 && code <= 0xDFFF);
        if (!valid) {
            // Only the ampersand is copied here; the following passes of the loop copy the rest of
            // the reference one character at a time.
            out += c;
            continue;
        }
        // Characters beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose
        // upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        // Stops on the semicolon; the loop's own increment then steps past it.
        i = end;
    }
    return String(out.c_str(), static_cast<int>(out.size()));
}

// Finds journal headers byte by byte: "<DataLog", white space, "ConnectionDef",
// white space, "=", white space and a quoted value; a header counts only once the
// start tag is closed by its ">".
class HeaderMatcher
{
public:
    // True when `c` at `position` closed a header; Value() and HeaderEnd() tell it.
    bool Feed(unsigned char c, long long position)
    {
        // A byte may be examined twice: `continue` hands it to the next state, and `break` leaves
        // the switch, resets and hands it to Scan. Scan returns in every case, so the loop ends.
        for (;;) {
            switch (m_State) {
            case Scan:
                if (c == static_cast<unsigned char>(kStart[m_nMatched])) {
                    if (++m_nMatched == kStartLength) {
                        m_State = SpaceBeforeName;
                        // The counter now serves as the index into kName, so it has to start from
                        // zero again.
                        m_nMatched = 0;
                    }
                } else {
                    // "<" occurs only at the start of the searched text, so after a mismatch the
                    // current byte is the only possible new beginning: "<Da<DataLog" is still
                    // found.
                    m_nMatched = c == '<' ? 1 : 0;
                }
                return false;
            case SpaceBeforeName:
                if (IsXMLSpace(c))
                    return false;
                m_State = Name;
                continue;
            case Name:
                if (c == static_cast<unsigned char>(kName[m_nMatched])) {
                    if (++m_nMatched == kNameLength)
                        m_State = SpaceBeforeEquals;
                    return false;
                }
                break;
            case SpaceBeforeEquals:
                if (IsXMLSpace(c))
                    return false;
                if (c == '=') {
                    m_State = SpaceBeforeValue;
                    return false;
                }
                break;
            case SpaceBeforeValue:
                if (IsXMLSpace(c))
                    return false;
                if (c == '"' || c == '\'') {
                    m_chQuote = c;
                    // The value is cleared here and not in Reset_, so that Value() still holds it
                    // after Feed has returned true. It lasts until the next candidate's opening
                    // quote.
                    m_Value.clear();
                    m_State = Quoted;
                    return false;
                }
                break;
            case Quoted:
                if (c == m_chQuote) {
                    m_State = Tail;
                    m_chQuote = 0;
                    return false;
                }
                // A "<" cannot stand in an attribute value, and a value of more than one block is
                // given up, which bounds the memory used on a file that is no journal.
                if (c != '<' && m_Value.size() < static_cast<std::size_t>(kJournalBlockSize)) {
                    m_Value += static_cast<char>(c);
                    return false;
                }
                break;
            case Tail:
                // Quotes are tracked in the rest of the tag too, so that a ">" inside a later
                // attribute's value does not close the header.
                if (m_chQuote) {
                    if (c == m_chQuote)
                        m_chQuote = 0;
                    return false;
                }
                if (c == '"' || c == '\'') {
                    m_chQuote = c;
                    return false;
                }
                if (c == '>') {
                    m_nHeaderEnd = position + 1;
                    Reset_();
                    return true;
                }
                if (c != '<')
                    return false;
                break;
            }
            // No header here: look again from this byte on.
            Reset_();
        }
    }

    const std::string& Value() const { return m_Value; }
    long long HeaderEnd() const { return m_nHeaderEnd; }

private:
    enum State
    {
        Scan,
        SpaceBeforeName,
        Name,
        SpaceBeforeEquals,
        SpaceBeforeValue,
        Quoted,
        Tail,
    };
    static constexpr char kStart[] = "<DataLog";
    static constexpr int kStartLength = 8;
    static constexpr char kName[] = "ConnectionDef";
    static constexpr int kNameLength = 13;

    // Leaves m_Value and m_nHeaderEnd alone: Feed calls this just before it reports a header, and
    // the caller reads both afterwards.
    void Reset_()
    {
        m_State = Scan;
        m_nMatched = 0;
        m_chQuote = 0;
    }

    State m_State = Scan;
    int m_nMatched = 0;
    unsigned char m_chQuote = 0;
    std::string m_Value;
    long long m_nHeaderEnd = 0;
};

// Follows the markup after the header and remembers where the last element that is
// a child of the root ends, and whether a line break follows it. It stops at an end
// tag at the root's level (the closing tag, whole or cut).
class EntryScanner
{
public:
    // Starting at the header's end makes a journal without entries continue right behind its
    // header. As m_nBreak starts at 1, a line break after the header is noticed like one after an
    // entry.
    explicit EntryScanner(long long headerEnd) : m_nLastEnd(headerEnd) {}

    // False once scanning is over.
    bool Feed(unsigned char c, long long position)
    {
        // Runs before the state switch, so the ">" that completes an element is not itself tested;
        // the byte after it is the first one compared with CR. Once 3 is reached it stays until
        // another element completes.
        if (m_nBreak == 1 || m_nBreak == 2) {
            const unsigned char expected = m_nBreak == 1 ? '\r' : '\n';
            m_nBreak = c == expected ? m_nBreak + 1 : 0;
        }
        switch (m_State) {
        case Text:
            if (c == '<')
                m_State = Open;
            return true;
        case Open:
            if (c == '/') {
                if (m_nDepth == 0)
                    return false;
                m_State = EndTag;
            } else if (c == '?') {
                m_State = Instruction;
            } else if (c == '!') {
                m_State = Bang;
                m_Bang.clear();
            } else {
                m_State = StartTag;
            }
            m_chPrev = c;
            return true;
        case StartTag:
            if (m_chQuote) {
                if (c == m_chQuote)
                    m_chQuote = 0;
            } else if (c == '"' || c == '\'') {
                m_chQuote = c;
            } else if (c == '>') {
                m_State = Text;
                // The previous byte tells an empty element from an opening one. In <a b="x/"> that
                // byte is the quote, so the slash inside the value does not count.
                if (m_chPrev == '/') {
                    if (m_nDepth == 0)
                        Complete_(position);
                } else {
                    ++m_nDepth;
                }
            }
            m_chPrev = c;
            return true;
        case EndTag:
            if (c == '>') {
                m_State = Text;
                // Only a return to level zero completes an entry: the end tags of elements nested
                // in a saved document merely lower the depth.
                if (--m_nDepth == 0)
                    Complete_(position);
            }
            return true;
        case Instruction:
            if (c == '>' && m_chPrev == '?')
                m_State = Text;
            m_chPrev = c;
            return true;
        case Bang:
            // Bytes are collected only while they can still become one of the two markers, so
            // m_Bang never grows beyond the seven bytes of "[CDATA[".
            m_Bang += static_cast<char>(c);
            if (m_Bang == "--") {
                m_State = Comment;
                m_nDashes = 0;
            } else if (m_Bang == "[CDATA[") {
                m_State = CData;
                m_nDashes = 0;
            } else if (!BeginsWith("--", m_Bang) && !BeginsWith("[CDATA[", m_Bang)) {
                // A declaration: skipped to its ">".
                m_State = c == '>' ? Text : Declaration;
            }
            return true;
        case Declaration:
            if (c == '>')
                m_State = Text;
            return true;
        case Comment:
        case CData: {
            const unsigned char mark = m_State == Comment ? '-' : ']';
            // The count is tested before it is updated, and two or more marks will do, so "]]]>"
            // also ends a CDATA section. Markup inside comments and CDATA therefore never changes
            // the depth.
            if (c == '>' && m_nDashes >= 2)
                m_State = Text;
            m_nDashes = c == mark ? m_nDashes + 1 : 0;
            return true;
        }
        }
        return true;
    }

    long long LastEnd() const { return m_nLastEnd; }
    bool LineBreakFollows() const { return m_nBreak == 3; }

private:
    enum State
    {
        Text,
        Open,
        StartTag,
        EndTag,
        Instruction,
        Bang,
        Declaration,
        Comment,
        CData,
    };

    void Complete_(long long position)
    {
        m_nLastEnd = position + 1;
        m_nBreak = 1;
    }

    State m_State = Text;
    int m_nDepth = 0;
    unsigned char m_chQuote = 0;
    unsigned char m_chPrev = 0;
    int m_nDashes = 0;
    std::string m_Bang;
    long long m_nLastEnd;
    // 1: the CR is expected, 2: the LF, 3: both came; 0: no line break.
    int m_nBreak = 1;
};

} // namespace

JournalScan ScanJournal(Streams::FileStreamCore& file, const String& connectionDefName)
{
    // The defaults already mean to start anew at position 0, so the early returns below need set
    // nothing.
    JournalScan scan;
    file.UpdateFileByteSize();
    const long long size = file.GetByteSize();
    if (size <= 0)
        return scan;

    const std::unique_ptr<char[]> block(new char[kJournalBlockSize]);
    file.SeekByte64(0, Streams::dirBegin);
    HeaderMatcher matcher;
    bool found = false;
    bool otherJournal = false;
    long long headerEnd = 0;
    for (long long at = 0; at < size && !found;) {
        const int count = static_cast<int>(std::min<long long>(kJournalBlockSize, size - at));
        file.ReadBytes(block.get(), count);
        // Must come before the header search: a file cut inside its header yields no match and
        // would otherwise be reported as MoveAside. The test needs the whole file in the first
        // block.
        if (at == 0 && count == size && IsBeginningOfOpening(std::string_view(block.get(), count)))
            return scan;
        for (int i = 0; i < count; ++i) {
            if (!matcher.Feed(static_cast<unsigned char>(block[i]), at + i))
                continue;
            // Compared after decoding, so a header written as A&amp;B matches the connection A&B.
            // Another connection's header does not end the search, as a matching one may still
            // follow.
            if (DecodeAttributeValue(matcher.Value()) == connectionDefName) {
                found = true;
                headerEnd = matcher.HeaderEnd();
                break;
            }
            otherJournal = true;
        }
        at += count;
    }
    if (!found) {
        scan.finding = otherJournal ? JournalScan::StartAnew : JournalScan::MoveAside;
        return scan;
    }

    scan.finding = JournalScan::ContinueJournal;
    // With fewer than ten bytes after the header there is no room for the closing tag, and the
    // tail read would reach back into the header.
    if (size - headerEnd >= kJournalClosingTagLength) {
        char tail[kJournalClosingTagLength];
        file.SeekByte64(size - kJournalClosingTagLength, Streams::dirBegin);
        file.ReadBytes(tail, kJournalClosingTagLength);
        if (std::memcmp(tail, kJournalClosingTag, kJournalClosingTagLength) == 0) {
            scan.appendPosition = size - kJournalClosingTagLength;
            return scan;
        }
    }

    // Cut off: continue after the last complete entry.
    EntryScanner entries(headerEnd);
    // The look at the tail moved the file position, so it is set back to the first byte after the
    // header.
    file.SeekByte64(headerEnd, Streams::dirBegin);
    for (long long at = headerEnd; at < size;) {
        const int count = static_cast<int>(std::min<long long>(kJournalBlockSize, size - at));
        file.ReadBytes(block.get(), count);
        int i = 0;
        while (i < count && entries.Feed(static_cast<unsigned char>(block[i]), at + i))
            ++i;
        // The scanner stopped inside this block, at an end tag on the root's level, so the
        // remaining blocks are not read.
        if (i < count)
            break;
        at += count;
    }
    scan.needsClosingTag = true;
    scan.needsLineBreak = !entries.LineBreakFollows();
    // If the last entry's ">" is at offset 499, LastEnd() is 500. With CR LF behind it the next
    // entry goes to 502; with nothing, or a lone CR, it goes to 500 and the line break is
    // requested.
    scan.appendPosition = entries.LastEnd() + (scan.needsLineBreak ? 0 : 2);
    return scan;
}

} // namespace KelmarDoc::Private
