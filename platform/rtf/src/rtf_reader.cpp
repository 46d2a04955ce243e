// The RTF reader: groups, control words and symbols, the font and colour tables,
// Unicode and code-page text, paragraph and character formatting, bullets and
// numbering, borders, protection and hyperlink fields. Destinations it does not
// know are skipped whole, as is every ignorable ({\*\...}) group it does not know.
#include "platform/rtf.h"

#include "platform/codepage.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace platform::rtf {

namespace {

// Turns RTF bytes into sink calls in one forward pass. Reader::Run splits the input into braces,
// control words and plain bytes, and the destination kept in the group state decides where a
// character goes. Text bytes wait undecoded in m_bytes, are decoded into m_text, and reach the
// sink as one run once the properties change or a paragraph, line or group ends. State is copied
// at an opening brace and put back at its close, while the tables and half-read font names,
// colours and instructions sit in the reader itself, so Pop has to finish them.
enum class Dest
{
    Text,
    Skip,
    FontTable,
    ColorTable,
    FieldInst,
    ListTable,
    ListOverride,
    Pn,
    PnTextBefore,
    PnTextAfter,
};

// The look as the control words give it: font and colours are still numbers, which Resolve looks
// up when the run is handed over. The link is part of it, so the default comparison also breaks a
// run where a hyperlink begins or ends.
struct CharProps
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int font = -1; // -1: the default font
    int halfPoints = 24;
    int color = 0; // index into the colour table; 0 automatic
    int back = 0;
    int offset = 0; // twips
    int script = 0; // 1 sub, 2 super
    bool protect = false;
    std::u16string href;
    std::u16string extras; // of the field's instruction after the target
    bool operator==(const CharProps&) const = default;
};

// The border's colour stays an index until Para() looks it up at the paragraph's end.
struct ReadPara
{
    ParaProps props;
    int borderColour = 0; // index into the colour table
};

// What a group saves at "{" and its "}" restores.
struct State
{
    Dest dest = Dest::Text;
    CharProps chars;
    ReadPara para;
    int uc = 1;
    // Set by \field and inherited by inner groups; Pop takes a link target only where the
    // enclosing state has it.
    bool field = false;
};

} // namespace

namespace {

// Takes the number of \levelnfc: 23 is a bullet, 4 a lower-case letter; 0 and whatever is not
// listed here count as plain decimal numbers.
Numbering NumberingOfNfc(int nfc)
{
    switch (nfc) {
    case 1:
        return Numbering::UpperRoman;
    case 2:
        return Numbering::LowerRoman;
    case 3:
        return Numbering::UpperLetter;
    case 4:
        return Numbering::LowerLetter;
    case 23:
        return Numbering::Bullet;
    default:
        return Numbering::Arabic;
    }
}

// ASCII letters only, whatever the locale, since a control word ends at the first other byte.
bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Gives -1 for anything but a hex digit, which Symbol tests before it joins the two halves: \'f6
// is 15 * 16 + 6 = 246.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Destinations skipped whole even without \*.
bool IsSkippedDestination(std::string_view w)
{
    // pntext and listtext hold a marker already spelt out; were they read, the number would stand
    // in the paragraph's text as well as in its numbering. The content of pict is image data and
    // would come out as a string of digits.
    static constexpr std::array<std::string_view, 38> kSkipped = {
        "author",  "buptim",     "comment",    "creatim",  "doccomm",  "footer",   "footerf", "footerl",
        "footerr", "footnote",   "ftncn",      "ftnsep",   "ftnsepc",  "header",   "headerf", "headerl",
        "headerr", "info",       "keywords",   "operator", "pict",     "printim",  "private", "revtim",
        "rxe",     "stylesheet", "subject",    "tc",       "title",    "txe",      "xe",      "object",
        "shp",     "shppict",    "nonshppict", "pntext",   "listtext", "themedata"};
    for (std::string_view s : kSkipped) {
        if (s == w)
            return true;
    }
    return false;
}

// Good for one text: Run() walks from m_p to m_end once and nothing resets the members. It points
// into the caller's buffer and keeps no copy of it.
class Reader
{
public:
    Reader(RtfReadSink& sink, std::string_view in)
        : m_sink(sink), m_p(in.data()), m_end(in.data() + in.size())
    {
        m_state.dest = Dest::Skip; // nothing before the first group counts
    }

    // Answers false only for too deep a nesting. Even then the loop just stops, and the code after
    // it still flushes the run, tells the last paragraph and ends an open link.
    bool Run()
    {
        bool refused = false;
        while (m_p < m_end) {
            const char c = *m_p++;
            if (c != '\\' && c != '\r' && c != '\n')
                m_ignorable = false; // \* marks only the control word right after it
            if (c == '{') {
                // An open group holds one entry, so the 256th nested brace is still taken and the
                // 257th refuses the text. This bounds the number of saved states.
                if (m_stack.size() >= std::size_t(kMaxDepth)) {
                    refused = true;
                    break;
                }
                CountSkipped();
                m_stack.push_back(m_state);
                // The state just saved keeps Skip, so reading as text begins inside the first
                // group.
                if (m_stack.size() == 1)
                    m_state.dest = Dest::Text;
                m_groupStart = true;
                continue;
            }
            if (c == '}') {
                // A closing brace before the first group has no state to restore.
                if (m_stack.empty())
                    continue;
                // The group that began the text is closed: the input ends here, and the
                // last paragraph, which has no \par, takes the properties in force
                // within that group, so it is not popped.
                if (m_stack.size() == 1)
                    break;
                Pop();
                continue;
            }
            if (c == '\\') {
                Control();
                // Cleared after the call, because Symbol must still see that a \* stands right
                // after the brace.
                m_groupStart = false;
                continue;
            }
            m_groupStart = false;
            if (c == '\r' || c == '\n' || c == '\0')
                continue;
            if (m_skip > 0) {
                --m_skip;
                continue;
            }
            if (c == '\t')
                Unit(u'\t');
            else
                Byte(c);
        }
        // What still waits in m_bytes and m_text belongs to the last paragraph and has to go out
        // before its end is told.
        FlushText();
        if (m_paragraphUsed) {
            SyncLink(m_state.chars);
            m_sink.LastParagraph(Para());
        }
        // Empty properties carry no link, so a hyperlink still open is ended here and the sink's
        // starts and ends stay paired.
        SyncLink(CharProps());
        return !refused;
    }

private:
    void CountSkipped() { m_skip = 0; }

    void Pop()
    {
        // Comes before the state is replaced, because pending bytes take their properties from
        // m_state. The closed state is then kept to see which destination ended; a nested group of
        // the same destination finishes nothing.
        FlushText();
        const State inner = m_state;
        m_state = m_stack.back();
        m_stack.pop_back();
        m_skip = 0;
        // A numbering group ({\*\pn ...}) describes the paragraph it stands in.
        if (inner.dest == Dest::Pn && m_state.dest != Dest::Pn) {
            // Restoring the outer state has just dropped these, so they are carried over. In
            // {\*\pn\pnlvlbody\pnstart3{\pntxta .}} the inner close sets textAfter to "." in the
            // \pn group, and the outer close hands Arabic, 3 and "." to the paragraph.
            m_state.para.props.numbering = inner.para.props.numbering;
            m_state.para.props.numberStart = inner.para.props.numberStart;
            m_state.para.props.textBefore = inner.para.props.textBefore;
            m_state.para.props.textAfter = inner.para.props.textAfter;
        }
        if ((inner.dest == Dest::PnTextBefore || inner.dest == Dest::PnTextAfter) &&
            m_state.dest == Dest::Pn) {
            std::u16string text = m_pnText + Decode(m_pnTextCodePage, m_pnBytes);
            if (inner.dest == Dest::PnTextBefore)
                m_state.para.props.textBefore = std::move(text);
            else
                m_state.para.props.textAfter = std::move(text);
        }
        // The target goes into the properties of the enclosing field group. A {\fldrslt ...}
        // opened after this copies them, so its runs carry the link, and the close of the field
        // group takes it away again.
        if (inner.dest == Dest::FieldInst && m_state.dest != Dest::FieldInst && m_state.field) {
            FlushFieldBytes();
            LinkOf(m_fieldInst, m_state.chars.href, m_state.chars.extras);
        }
        if (inner.dest == Dest::FontTable && m_state.dest != Dest::FontTable)
            EndFont();
        // A last colour without its semicolon still counts. A table that ends in one has
        // m_colourAny false by now, so no extra entry is added.
        if (inner.dest == Dest::ColorTable && m_state.dest != Dest::ColorTable && m_colourAny)
            EndColour();
    }

    // "HYPERLINK "url"" or HYPERLINK url. Within the quotes \" is a quote and \\ a
    // backslash, as field instructions escape them.
    static void LinkOf(const std::u16string& inst, std::u16string& url, std::u16string& extras)
    {
        url.clear();
        extras.clear();
        // The instruction HYPERLINK "a\\b" \o "tip" gives the target a\b and the extras \o "tip".
        // Without the keyword both stay empty, and the field's result is ordinary text.
        const std::size_t at = inst.find(u"HYPERLINK");
        if (at == std::u16string::npos)
            return;
        std::size_t i = at + 9;
        while (i < inst.size() && inst[i] == u' ')
            ++i;
        while (i + 1 < inst.size() && inst[i] == u'\\' && inst[i + 1] != u'"') { // switches before the target
            while (i < inst.size() && inst[i] != u' ')
                ++i;
            while (i < inst.size() && inst[i] == u' ')
                ++i;
        }
        std::size_t rest = inst.size();
        if (i < inst.size() && inst[i] == u'"') {
            for (++i; i < inst.size() && inst[i] != u'"'; ++i) {
                if (inst[i] == u'\\' && i + 1 < inst.size() && (inst[i + 1] == u'"' || inst[i + 1] == u'\\'))
                    ++i;
                url.push_back(inst[i]);
            }
            // With no closing quote, i is already at the end, and min keeps the start of the
            // extras within the string.
            rest = std::min(i + 1, inst.size());
        } else {
            const std::size_t end = inst.find(u' ', i);
            url = inst.substr(i, end == std::u16string::npos ? std::u16string::npos : end - i);
            rest = end == std::u16string::npos ? inst.size() : end;
        }
        std::size_t a = rest;
        std::size_t b = inst.size();
        while (a < b && (inst[a] == u' ' || inst[a] == u'\r' || inst[a] == u'\n'))
            ++a;
        while (b > a && (inst[b - 1] == u' ' || inst[b - 1] == u'\r' || inst[b - 1] == u'\n'))
            --b;
        extras = inst.substr(a, b - a);
    }

    // A control word or symbol after its backslash.
    void Control()
    {
        if (m_p >= m_end)
            return;
        const char c = *m_p;
        if (!IsLetter(c)) {
            // A symbol is a single character; unlike a control word it takes no number and does
            // not swallow a space after it.
            ++m_p;
            if (c != '*')
                m_ignorable = false;
            Symbol(c);
            return;
        }
        const char* start = m_p;
        while (m_p < m_end && IsLetter(*m_p))
            ++m_p;
        // The view is cut at 32 letters, longer than any word compared here, while m_p passes the
        // whole word.
        const std::string_view word(start, std::size_t(std::min<std::ptrdiff_t>(m_p - start, 32)));
        bool has = false;
        bool negative = false;
        std::int64_t value = 0;
        std::uint32_t low16 = 0;
        if (m_p < m_end && *m_p == '-' && m_p + 1 < m_end && IsDigit(m_p[1])) {
            negative = true;
            ++m_p;
        }
        while (m_p < m_end && IsDigit(*m_p)) {
            has = true;
            const int d = *m_p++ - '0';
            low16 = (low16 * 10 + std::uint32_t(d)) & 0xFFFF;
            // Digits no longer count once the value is past the int range, so a long number cannot
            // overflow the 64 bits; the clamp below brings it to INT_MAX or INT_MIN.
            if (value <= std::int64_t(INT_MAX) + 1)
                value = value * 10 + d;
        }
        // One space ends the control word and is no text; a second one is.
        if (m_p < m_end && *m_p == ' ')
            ++m_p;
        if (negative)
            value = -value;
        const int param = int(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
        if (word == "u") {
            const std::uint32_t bits = negative ? (0x10000 - low16) & 0xFFFF : low16;
            Word(word, has, param, char16_t(bits));
        } else {
            Word(word, has, param, 0);
        }
    }

    void Symbol(char c)
    {
        switch (c) {
        case '\'': {
            if (m_end - m_p < 2)
                return;
            const int hi = HexValue(m_p[0]);
            const int lo = HexValue(m_p[1]);
            // A brace or backslash in place of a digit belongs to what follows.
            for (int i = 0; i < 2 && m_p[0] != '{' && m_p[0] != '}' && m_p[0] != '\\'; ++i)
                ++m_p;
            if (hi < 0 || lo < 0)
                return;
            if (m_skip > 0) {
                --m_skip;
                return;
            }
            Byte(char(hi * 16 + lo));
            return;
        }
        case '*':
            if (m_groupStart)
                m_ignorable = true;
            return;
        case '\r':
        case '\n':
            // An escaped line end is another spelling of \par. It goes through Word so that
            // skipped groups, fallback counting and flushing apply as they do to the word itself.
            Word("par", false, 0, 0);
            return;
        default:
            break;
        }
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}':
            Byte(c);
            return;
        case '~':
            Unit(u'\u00A0');
            return;
        case '_':
            Unit(u'\u2011');
            return;
        // An optional hyphen only marks where a word may break, so it leaves no character.
        case '-':
            return;
        default:
            return;
        }
    }

    bool Text() const { return m_state.dest == Dest::Text; }

    // Begins a destination: at the start of a group, a known one is read, an
    // ignorable or skipped one left out whole.
    void Destination(Dest dest)
    {
        FlushText();
        m_state.dest = dest;
    }

    // The order of the tests carries meaning: \bin, then skipped groups, fallback counting and
    // destinations, and only then the words of the destination in force.
    void Word(std::string_view w, bool has, int n, char16_t unicode)
    {
        const bool ignorable = m_ignorable;
        m_ignorable = false;
        if (w == "bin") {
            // Binary data: as many bytes as it says, as far as the input reaches.
            const std::size_t left = std::size_t(m_end - m_p);
            // Done before the test for Skip, because pictures are skipped and their raw bytes may
            // hold braces, which would otherwise open and close groups.
            m_p += has && n > 0 ? std::min<std::size_t>(std::size_t(n), left) : 0;
            return;
        }
        if (m_state.dest == Dest::Skip)
            return;
        if (m_skip > 0 && w != "u") {
            --m_skip;
            return;
        }
        FlushBytes(); // the text before takes the properties before the word
        // Destinations.
        if (w == "fonttbl")
            return Destination(Dest::FontTable);
        if (w == "colortbl") {
            m_colourAny = false;
            return Destination(Dest::ColorTable);
        }
        if (w == "fldinst") {
            m_fieldInst.clear();
            m_fieldBytes.clear();
            return Destination(Dest::FieldInst);
        }
        if (w == "fldrslt")
            return Destination(Dest::Text);
        if (w == "listtable")
            return Destination(Dest::ListTable);
        if (w == "listoverridetable")
            return Destination(Dest::ListOverride);
        if (w == "pn") {
            m_state.para.props.numbering = Numbering::Arabic;
            return Destination(Dest::Pn);
        }
        if ((w == "pntxtb" || w == "pntxta") && m_state.dest == Dest::Pn) {
            m_pnText.clear();
            m_pnBytes.clear();
            return Destination(w == "pntxtb" ? Dest::PnTextBefore : Dest::PnTextAfter);
        }
        // The destinations that are read were tested above, so {\*\fldinst and {\*\pn get through
        // although marked ignorable. Once in Skip, words and bytes are dropped until Pop restores
        // an outer state.
        if (IsSkippedDestination(w) || ignorable) {
            FlushText();
            m_state.dest = Dest::Skip;
            return;
        }
        switch (m_state.dest) {
        case Dest::FontTable:
            return FontWord(w, has, n, unicode);
        case Dest::ColorTable:
            return ColourWord(w, n);
        case Dest::ListTable:
            return ListWord(w, n);
        case Dest::ListOverride:
            // An override names its \listid before its \ls, so the list's number is held until the
            // \ls that refers to it arrives.
            if (w == "listid")
                m_overrideList = n;
            else if (w == "ls")
                m_lsToList[n] = m_overrideList;
            return;
        case Dest::Pn:
            return PnWord(w, n);
        case Dest::PnTextBefore:
        case Dest::PnTextAfter:
            if (w == "u") {
                PnUnit(unicode);
                // Set even when the marker text is full, so that the fallback is not taken for
                // part of the marker.
                m_skip = m_state.uc;
            }
            return;
        case Dest::FieldInst:
        case Dest::Text:
            break;
        case Dest::Skip:
            return;
        }
        // A word without a number switches on: \b and \b1 are bold, \b0 is not.
        const int on = has ? n : 1;
        CharProps& ch = m_state.chars;
        if (w == "u") {
            Unit(unicode);
            m_skip = m_state.uc;
        } else if (w == "uc") {
            m_state.uc = std::clamp(n, 0, 64);
        } else if (w == "par" || w == "sect" || w == "page" || w == "row") {
            if (Text())
                Paragraph();
        } else if (w == "line") {
            LineBreak();
        } else if (w == "tab" || w == "cell") {
            Unit(u'\t');
        } else if (w == "emdash") {
            Unit(u'\u2014');
        } else if (w == "endash") {
            Unit(u'\u2013');
        } else if (w == "bullet") {
            Unit(u'\u2022');
        } else if (w == "lquote") {
            Unit(u'\u2018');
        } else if (w == "rquote") {
            Unit(u'\u2019');
        } else if (w == "ldblquote") {
            Unit(u'\u201C');
        } else if (w == "rdblquote") {
            Unit(u'\u201D');
        } else if (w == "ansicpg") {
            if (has && IsValidCodePage(std::uint32_t(n)))
                m_ansi = std::uint32_t(n);
        } else if (w == "deff") {
            m_defaultFont = n;
        } else if (w == "field") {
            m_state.field = true;
        } else if (w == "plain") {
            // \plain resets the formatting but not the link, which comes from the field. Without
            // these moves a \plain inside the result would end the hyperlink.
            CharProps plain;
            plain.href = std::move(ch.href);
            plain.extras = std::move(ch.extras);
            ch = std::move(plain);
        } else if (w == "b") {
            ch.bold = on != 0;
        } else if (w == "i") {
            ch.italic = on != 0;
        } else if (w == "ul") {
            ch.underline = on != 0;
        } else if (w == "ulnone") {
            ch.underline = false;
        } else if (w == "strike") {
            ch.strike = on != 0;
        } else if (w == "fs") {
            ch.halfPoints = has && n > 0 ? n : 24;
        } else if (w == "f") {
            ch.font = n;
        } else if (w == "cf") {
            ch.color = n;
        } else if (w == "highlight" || w == "cb") {
            ch.back = n;
        } else if (w == "up") {
            ch.offset = SaturatedTimes(has ? n : 6, 10);
        } else if (w == "dn") {
            ch.offset = -SaturatedTimes(has ? n : 6, 10);
        } else if (w == "sub") {
            ch.script = 1;
        } else if (w == "super") {
            ch.script = 2;
        } else if (w == "nosupersub") {
            ch.script = 0;
        } else if (w == "protect") {
            ch.protect = on != 0;
        } else if (w == "pard") {
            m_state.para = ReadPara();
            m_border = Border::None;
        } else if (w == "ql") {
            m_state.para.props.alignment = Alignment::Left;
        } else if (w == "qc") {
            m_state.para.props.alignment = Alignment::Center;
        } else if (w == "qr") {
            m_state.para.props.alignment = Alignment::Right;
        } else if (w == "qj") {
            m_state.para.props.alignment = Alignment::Justify;
        } else if (w == "li") {
            m_state.para.props.left = ClampParaMeasure(n);
        } else if (w == "ri") {
            m_state.para.props.right = ClampParaMeasure(n);
        } else if (w == "fi") {
            m_state.para.props.first = ClampParaMeasure(n);
        } else if (w == "sb") {
            m_state.para.props.before = ClampParaMeasure(n);
        } else if (w == "sa") {
            m_state.para.props.after = ClampParaMeasure(n);
        } else if (w == "sl") {
            m_state.para.props.spacing = ClampParaMeasure(n);
        } else if (w == "slmult") {
            m_state.para.props.spacingMultiple = n;
        } else if (w == "tx") {
            if (m_state.para.props.tabs.size() < kMaxTabs && n >= 0)
                m_state.para.props.tabs.push_back(n);
        } else if (w == "ls") {
            // Two steps lead from \ls to its list: the override gives the \listid, and that gives
            // the list's first level. A number missing at either step makes a bullet with a start
            // of 1.
            const auto list = m_lsToList.find(n);
            const auto level = list == m_lsToList.end() ? m_lists.end() : m_lists.find(list->second);
            m_state.para.props.numbering =
                level == m_lists.end() ? Numbering::Bullet : NumberingOfNfc(level->second.nfc);
            m_state.para.props.numberStart = level == m_lists.end() ? 1 : level->second.start;
        } else if (w == "pnlvlblt") {
            m_state.para.props.numbering = Numbering::Bullet;
        } else if (w == "brdrb") {
            m_border = Border::Bottom;
            m_state.para.props.bottomBorder.present = true;
        } else if (w == "brdrt" || w == "brdrl" || w == "brdrr" || w == "box") {
            // The border words that follow now belong to another side and are dropped:
            // \brdrb\brdrw10\brdrt\brdrw40 leaves the bottom width at 10.
            m_border = Border::Other;
        } else if (m_border == Border::Bottom && w == "brdrs") {
            m_state.para.props.bottomBorder.single = true;
        } else if (m_border == Border::Bottom && w == "brdrw") {
            m_state.para.props.bottomBorder.width = std::clamp(n, 0, kMaxParaMeasure);
        } else if (m_border == Border::Bottom && w == "brdrcf") {
            m_state.para.borderColour = n;
        }
    }

    static int SaturatedTimes(int v, int k)
    {
        return int(std::clamp<std::int64_t>(std::int64_t(v) * k, INT_MIN, INT_MAX));
    }

    void FontWord(std::string_view w, bool has, int n, char16_t unicode)
    {
        if (w == "u") {
            if (m_fontNumber != INT_MIN) {
                // Bytes read before this character are decoded first, or the name would come out
                // in the wrong order.
                FlushFontBytes();
                m_fontName.push_back(unicode);
            }
            m_skip = m_state.uc;
        } else if (w == "uc") {
            m_state.uc = std::clamp(n, 0, 64);
        } else if (w == "f" && has) {
            // An entry may lack its semicolon, so a new number also closes the one before it,
            // while that one's charset and code page are still in place.
            EndFont();
            m_fontNumber = n;
            m_fontCharset = 0;
            m_fontCodePage = 0;
            m_fontName.clear();
            m_fontBytes.clear();
        } else if (w == "fcharset") {
            m_fontCharset = n;
        } else if (w == "cpg") {
            m_fontCodePage = has && IsValidCodePage(std::uint32_t(n)) ? std::uint32_t(n) : 0;
        }
    }

    void FontText(char c)
    {
        if (c == ';') {
            EndFont();
            return;
        }
        if (m_fontNumber != INT_MIN)
            m_fontBytes.push_back(c);
    }

    // The name's bytes so far in the code page of the font.
    void FlushFontBytes()
    {
        if (m_fontBytes.empty())
            return;
        // A valid \cpg wins over \fcharset, and a charset without a code page of its own falls
        // back to m_ansi.
        const std::uint32_t cp = m_fontCodePage ? m_fontCodePage : CodePageOfCharset(m_fontCharset, m_ansi);
        m_fontName += Decode(cp, m_fontBytes);
        m_fontBytes.clear();
    }

    // Reached from the semicolon, from the next \f and from the close of the table. INT_MIN means
    // no entry is open, so a second call for the same entry does nothing. A later font of the same
    // number replaces the earlier one.
    void EndFont()
    {
        if (m_fontNumber == INT_MIN)
            return;
        FontEntry font;
        font.charset = m_fontCharset;
        font.codePage = m_fontCodePage ? m_fontCodePage : CodePageOfCharset(m_fontCharset, m_ansi);
        FlushFontBytes();
        std::u16string name = std::move(m_fontName);
        while (!name.empty() && name.back() == u' ')
            name.pop_back();
        while (!name.empty() && name.front() == u' ')
            name.erase(0, 1);
        font.name = std::move(name);
        m_sink.Font(m_fontNumber, font);
        m_fonts.insert_or_assign(m_fontNumber, std::move(font));
        m_fontNumber = INT_MIN;
        m_fontName.clear();
        m_fontBytes.clear();
    }

    void ColourWord(std::string_view w, int n)
    {
        const auto v = std::uint8_t(std::clamp(n, 0, 255));
        if (w == "red")
            m_red = v;
        else if (w == "green")
            m_green = v;
        else if (w == "blue")
            m_blue = v;
        else
            return;
        m_colourAny = true;
    }

    // In {\colortbl;\red255\green0\blue0;} the first semicolon follows no component and makes
    // entry 0, with no colour; the second makes entry 1, 0x0000FF. The components go back to 0, so
    // one left out of the next entry is 0.
    void EndColour()
    {
        if (m_colourAny)
            m_colours.push_back(Colour(m_red) | Colour(m_green) << 8 | Colour(m_blue) << 16);
        else
            m_colours.push_back(std::nullopt);
        m_sink.ColourEntry(m_colours.size() - 1, m_colours.back());
        m_colourAny = false;
        m_red = m_green = m_blue = 0;
    }

    // The number of a list comes after its levels, so the first level is collected and filed only
    // at \listid. Deeper levels are passed over.
    void ListWord(std::string_view w, int n)
    {
        if (w == "list") {
            m_listLevels = 0;
            m_listFirst = ListLevel();
        } else if (w == "listlevel") {
            ++m_listLevels;
        } else if ((w == "levelnfc" || w == "levelnfcn") && m_listLevels == 1) {
            m_listFirst.nfc = n;
        } else if (w == "levelstartat" && m_listLevels == 1) {
            m_listFirst.start = n;
        } else if (w == "listid") {
            m_lists[n] = m_listFirst;
        }
    }

    void PnWord(std::string_view w, int n)
    {
        Numbering& numbering = m_state.para.props.numbering;
        if (w == "pnlvlblt")
            numbering = Numbering::Bullet;
        else if (w == "pnlvlbody" || w == "pndec")
            numbering = Numbering::Arabic;
        else if (w == "pnucltr")
            numbering = Numbering::UpperLetter;
        else if (w == "pnlcltr")
            numbering = Numbering::LowerLetter;
        else if (w == "pnucrm")
            numbering = Numbering::UpperRoman;
        else if (w == "pnlcrm")
            numbering = Numbering::LowerRoman;
        else if (w == "pnstart")
            m_state.para.props.numberStart = n;
    }

    // A character of a marker's text (\pntxtb, \pntxta), which stays short.
    void PnUnit(char16_t u)
    {
        if (m_pnText.size() + m_pnBytes.size() >= kMaxMarkerText)
            return;
        // Pending bytes stand before this character in the marker, so they are decoded before it
        // is appended.
        m_pnText += Decode(m_pnTextCodePage, m_pnBytes);
        m_pnBytes.clear();
        m_pnText.push_back(u);
    }

    // A byte of text in the current font's code page.
    void Byte(char c)
    {
        switch (m_state.dest) {
        case Dest::Text:
            break;
        case Dest::FontTable:
            return FontText(c);
        case Dest::ColorTable:
            if (c == ';')
                EndColour();
            return;
        case Dest::PnTextBefore:
        case Dest::PnTextAfter: {
            if (m_pnText.size() + m_pnBytes.size() >= kMaxMarkerText)
                return;
            const std::uint32_t cp = CodePage();
            if (cp != m_pnTextCodePage) {
                m_pnText += Decode(m_pnTextCodePage, m_pnBytes);
                m_pnBytes.clear();
            }
            m_pnTextCodePage = cp;
            m_pnBytes.push_back(c);
            return;
        }
        case Dest::FieldInst: {
            const std::uint32_t cp = CodePage();
            if (cp != m_fieldCodePage)
                FlushFieldBytes();
            m_fieldCodePage = cp;
            m_fieldBytes.push_back(c);
            return;
        }
        default:
            return;
        }
        // Bytes are collected and not decoded one by one, because in a code page such as 932 a
        // character may take two bytes, written as two \'hh. A change of code page ends the
        // collection, as the bytes so far need the old one.
        const std::uint32_t cp = CodePage();
        if (cp != m_bytesCodePage)
            FlushBytes();
        m_bytesCodePage = cp;
        m_bytes.push_back(c);
        // m_text is emptied at each flush and cannot tell whether the last paragraph has content;
        // this flag can.
        m_paragraphUsed = true;
    }

    void Unit(char16_t u)
    {
        if (m_state.dest == Dest::PnTextBefore || m_state.dest == Dest::PnTextAfter)
            return PnUnit(u);
        if (m_state.dest == Dest::FieldInst) {
            FlushFieldBytes();
            m_fieldInst.push_back(u);
            return;
        }
        if (!Text())
            return;
        // Pending bytes go into m_text first, then Run sends off text of another look, and only
        // then may the new character be added.
        FlushBytes();
        Run(m_state.chars);
        m_text.push_back(u);
        m_paragraphUsed = true;
    }

    void FlushFieldBytes()
    {
        if (m_fieldBytes.empty())
            return;
        m_fieldInst += Decode(m_fieldCodePage, m_fieldBytes);
        m_fieldBytes.clear();
    }

    void LineBreak()
    {
        if (m_state.dest == Dest::FieldInst)
            return Unit(u'\u2028');
        if (!Text())
            return;
        FlushText();
        SyncLink(m_state.chars);
        m_sink.LineBreak(Resolve(m_state.chars));
        m_paragraphUsed = true;
    }

    // A negative or unknown number means the \deff font. Null when that is missing too; CodePage()
    // then uses m_ansi and Resolve leaves hasFont false.
    const FontEntry* FontOf(int number) const
    {
        auto it = m_fonts.find(number < 0 ? m_defaultFont : number);
        if (it == m_fonts.end())
            it = m_fonts.find(m_defaultFont);
        return it == m_fonts.end() ? nullptr : &it->second;
    }

    std::uint32_t CodePage() const
    {
        const FontEntry* f = FontOf(m_state.chars.font);
        return f ? f->codePage : m_ansi;
    }

    // The text run continues while the properties stay.
    void Run(const CharProps& props)
    {
        // In a\b b the "a" is decoded as plain; when the bold "b" is added the properties differ
        // and "a" is sent. A word that changes nothing, as in a\b0 b, leaves one run.
        if (!m_text.empty() && !(props == m_runProps))
            FlushText();
        m_runProps = props;
    }

    void FlushBytes()
    {
        if (m_bytes.empty())
            return;
        const std::u16string text = Decode(m_bytesCodePage, m_bytes);
        // Cleared before Run, which may call FlushText; that would find the same bytes and decode
        // them again.
        m_bytes.clear();
        Run(m_state.chars);
        m_text += text;
    }

    void FlushText()
    {
        if (!m_bytes.empty()) {
            const std::u16string text = Decode(m_bytesCodePage, m_bytes);
            m_bytes.clear();
            Run(m_state.chars);
            m_text += text;
        }
        if (m_text.empty())
            return;
        // Uses the properties the text was collected with, since m_state may have moved on. The
        // link is told first, so the text falls on the right side of its start or end.
        SyncLink(m_runProps);
        m_sink.Text(m_text, Resolve(m_runProps));
        m_text.clear();
    }

    // Tells the sink of a hyperlink field beginning or ending before text of `p`.
    void SyncLink(const CharProps& p)
    {
        if (p.href == m_link && p.extras == m_linkExtras)
            return;
        // The old link ends before the new one starts, so the sink never has two open at once.
        if (!m_link.empty())
            m_sink.HyperlinkEnd();
        m_link = p.href;
        m_linkExtras = p.extras;
        if (!m_link.empty())
            m_sink.HyperlinkStart(m_link, m_linkExtras);
    }

    std::optional<Colour> ColourAt(int index) const
    {
        // Index 0 stands for the automatic colour, whatever the table holds there, and an index
        // beyond the table is treated alike.
        if (index <= 0 || std::size_t(index) >= m_colours.size())
            return std::nullopt;
        return m_colours[std::size_t(index)];
    }

    rtf::CharProps Resolve(const CharProps& p) const
    {
        rtf::CharProps r;
        if (const FontEntry* font = FontOf(p.font)) {
            r.hasFont = true;
            r.face = font->name;
            r.charset = font->charset;
        }
        r.halfPoints = p.halfPoints;
        r.bold = p.bold;
        r.italic = p.italic;
        r.underline = p.underline;
        r.strike = p.strike;
        r.protect = p.protect;
        r.colour = ColourAt(p.color);
        r.back = ColourAt(p.back);
        r.offset = p.offset;
        r.script = p.script;
        return r;
    }

    ParaProps Para() const
    {
        // These are the properties in force when the paragraph ends, so a \qc anywhere before the
        // \par in the same group aligns the whole paragraph.
        ParaProps para = m_state.para.props;
        para.bottomBorder.colour = ColourAt(m_state.para.borderColour);
        return para;
    }

    void Paragraph()
    {
        FlushText();
        // A link whose field has closed is ended before the paragraph's end is told; one still in
        // force stays open across it.
        SyncLink(m_state.chars);
        m_sink.ParagraphEnd(Para(), Resolve(m_state.chars));
        // After a \par there is a last paragraph even when nothing follows, so Run() will report
        // it.
        m_paragraphUsed = true;
    }

    static int ClampParaMeasure(int twips) { return std::clamp(twips, -kMaxParaMeasure, kMaxParaMeasure); }
    // An opening brace copies the paragraph's properties, so this limit and the next also bound
    // what nested groups make the stack hold. Further tabs and marker characters are dropped.
    static constexpr std::size_t kMaxTabs = 32;
    static constexpr std::size_t kMaxMarkerText = 64;

    enum class Border
    {
        None,
        Bottom,
        Other,
    };
    struct ListLevel
    {
        int nfc = 0;
        int start = 1;
    };

    RtfReadSink& m_sink;
    const char* m_p;
    const char* m_end;
    State m_state;
    std::vector<State> m_stack;
    bool m_groupStart = false;
    bool m_ignorable = false;
    int m_skip = 0;
    std::uint32_t m_ansi = 1252;
    int m_defaultFont = 0;
    std::map<int, FontEntry> m_fonts;
    int m_fontNumber = INT_MIN;
    int m_fontCharset = 0;
    std::uint32_t m_fontCodePage = 0;
    std::string m_fontBytes;   // of the name, not yet decoded
    std::u16string m_fontName; // decoded so far
    std::vector<std::optional<Colour>> m_colours;
    bool m_colourAny = false;
    std::uint8_t m_red = 0, m_green = 0, m_blue = 0;
    Border m_border = Border::None; // the border the \brdr... words describe
    std::u16string m_fieldInst;
    std::string m_fieldBytes; // not yet decoded, in m_fieldCodePage
    std::uint32_t m_fieldCodePage = 1252;
    std::map<int, ListLevel> m_lists; // by \listid: the first level
    std::map<int, int> m_lsToList;
    int m_listLevels = 0;
    ListLevel m_listFirst;
    std::u16string m_pnText; // a marker text read so far
    std::string m_pnBytes;   // not yet decoded, in m_pnTextCodePage
    std::uint32_t m_pnTextCodePage = 1252;
    std::u16string m_link; // the hyperlink the sink was last told of
    std::u16string m_linkExtras;
    int m_overrideList = 0;
    bool m_paragraphUsed = false;
    std::string m_bytes;
    std::uint32_t m_bytesCodePage = 1252;
    std::u16string m_text;
    // The look of what is in m_text; it has no meaning while m_text is empty.
    CharProps m_runProps;
};

} // namespace

bool ReadRtf(std::string_view rtf, RtfReadSink& sink)
{
    // The sink is called from within this call and the reader ends with it, so the text has to
    // stay valid only until it returns.
    return Reader(sink, rtf).Run();
}

} // namespace platform::rtf
