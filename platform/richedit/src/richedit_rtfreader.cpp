// The RTF reader: groups, control words and symbols, the font and colour tables,
// Unicode and code-page text, paragraph and character formatting, bullets and
// numbering, and hyperlink fields. Destinations it does not know are skipped whole,
// as is every ignorable ({\*\...}) group it does not know.
//
// RTF comes from outside (documents, the clipboard, field values): the nesting of
// groups is bounded (kRtfMaxDepth; deeper text is refused with what was read before
// kept), \bin skips only as far as the input reaches, and numbers are read with
// their overflow checked. The tables grow with the input and no more.
#include "richedit_internal.h"

#include "platform/codepage.h"

#include <QFont>
#include <QTextBlock>

#include <array>
#include <climits>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace platform::richedit {

namespace {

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
};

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
    QString href;
    bool operator==(const CharProps&) const = default;
};

struct ParaProps
{
    WORD alignment = PFA_LEFT;
    int left = 0;
    int right = 0;
    int first = 0;
    int before = 0;
    int after = 0;
    int spacing = 0;
    int spacingMultiple = 0;
    std::vector<int> tabs;
    WORD numbering = 0;
};

// What a group saves at "{" and its "}" restores.
struct State
{
    Dest dest = Dest::Text;
    CharProps chars;
    ParaProps para;
    int uc = 1;
    bool field = false;
};

struct Font
{
    QString name;
    std::uint32_t codePage = 1252;
    int charset = 0;
};

} // namespace

std::uint32_t CodePageOfCharset(int charset, std::uint32_t ansi)
{
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return ansi;
    }
}

namespace {

WORD NumberingOfNfc(int nfc)
{
    switch (nfc) {
    case 1:
        return PFN_UCROMAN;
    case 2:
        return PFN_LCROMAN;
    case 3:
        return PFN_UCLETTER;
    case 4:
        return PFN_LCLETTER;
    case 23:
        return PFN_BULLET;
    default:
        return PFN_ARABIC;
    }
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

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
    static constexpr std::array<std::string_view, 40> kSkipped = {
        "author",  "buptim",     "comment",    "creatim",  "doccomm",  "footer",  "footerf", "footerl",
        "footerr", "footnote",   "ftncn",      "ftnsep",   "ftnsepc",  "header",  "headerf", "headerl",
        "headerr", "info",       "keywords",   "operator", "pict",     "printim", "private", "revtim",
        "rxe",     "stylesheet", "subject",    "tc",       "title",    "txe",     "xe",      "object",
        "shp",     "shppict",    "nonshppict", "pntext",   "listtext", "pntxta",  "pntxtb",  "themedata"};
    for (std::string_view s : kSkipped) {
        if (s == w)
            return true;
    }
    return false;
}

class Reader
{
public:
    Reader(QTextCursor& cursor, std::string_view in, const QTextCharFormat& base)
        : m_cursor(cursor), m_p(in.data()), m_end(in.data() + in.size()), m_base(base)
    {
        m_state.dest = Dest::Skip; // nothing before the first group counts
    }

    bool Run()
    {
        bool refused = false;
        while (m_p < m_end) {
            const char c = *m_p++;
            if (c != '\\' && c != '\r' && c != '\n')
                m_ignorable = false; // \* marks only the control word right after it
            if (c == '{') {
                if (m_stack.size() >= std::size_t(kRtfMaxDepth)) {
                    refused = true;
                    break;
                }
                CountSkipped();
                m_stack.push_back(m_state);
                if (m_stack.size() == 1)
                    m_state.dest = Dest::Text;
                m_groupStart = true;
                continue;
            }
            if (c == '}') {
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
        FlushText();
        if (m_paragraphUsed)
            ApplyPara();
        return !refused;
    }

private:
    void CountSkipped() { m_skip = 0; }

    void Pop()
    {
        FlushText();
        const State inner = m_state;
        m_state = m_stack.back();
        m_stack.pop_back();
        m_skip = 0;
        // A numbering group ({\*\pn ...}) describes the paragraph it stands in.
        if (inner.dest == Dest::Pn && m_state.dest != Dest::Pn)
            m_state.para.numbering = inner.para.numbering;
        if (inner.dest == Dest::FieldInst && m_state.dest != Dest::FieldInst && m_state.field) {
            FlushFieldBytes();
            m_state.chars.href = LinkOf(m_fieldInst);
        }
        if (inner.dest == Dest::FontTable && m_state.dest != Dest::FontTable)
            EndFont();
        if (inner.dest == Dest::ColorTable && m_state.dest != Dest::ColorTable && m_colourAny)
            EndColour();
    }

    // "HYPERLINK "url"" or HYPERLINK url. Within the quotes \" is a quote and \\ a
    // backslash, as field instructions escape them.
    static QString LinkOf(const std::u16string& inst)
    {
        const std::size_t at = inst.find(u"HYPERLINK");
        if (at == std::u16string::npos)
            return {};
        std::size_t i = at + 9;
        while (i < inst.size() && inst[i] == u' ')
            ++i;
        while (i + 1 < inst.size() && inst[i] == u'\\' && inst[i + 1] != u'"') { // switches before the target
            while (i < inst.size() && inst[i] != u' ')
                ++i;
            while (i < inst.size() && inst[i] == u' ')
                ++i;
        }
        std::u16string url;
        if (i < inst.size() && inst[i] == u'"') {
            for (++i; i < inst.size() && inst[i] != u'"'; ++i) {
                if (inst[i] == u'\\' && i + 1 < inst.size() && (inst[i + 1] == u'"' || inst[i + 1] == u'\\'))
                    ++i;
                url.push_back(inst[i]);
            }
        } else {
            const std::size_t end = inst.find(u' ', i);
            url = inst.substr(i, end == std::u16string::npos ? std::u16string::npos : end - i);
        }
        return QString::fromUtf16(url.data(), qsizetype(url.size()));
    }

    // A control word or symbol after its backslash.
    void Control()
    {
        if (m_p >= m_end)
            return;
        const char c = *m_p;
        if (!IsLetter(c)) {
            ++m_p;
            if (c != '*')
                m_ignorable = false;
            Symbol(c);
            return;
        }
        const char* start = m_p;
        while (m_p < m_end && IsLetter(*m_p))
            ++m_p;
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
            if (value <= std::int64_t(INT_MAX) + 1)
                value = value * 10 + d;
        }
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

    void Word(std::string_view w, bool has, int n, char16_t unicode)
    {
        const bool ignorable = m_ignorable;
        m_ignorable = false;
        if (w == "bin") {
            // Binary data: as many bytes as it says, as far as the input reaches.
            const std::size_t left = std::size_t(m_end - m_p);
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
            m_state.para.numbering = PFN_ARABIC;
            return Destination(Dest::Pn);
        }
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
            if (w == "listid")
                m_overrideList = n;
            else if (w == "ls")
                m_lsToList[n] = m_overrideList;
            return;
        case Dest::Pn:
            return PnWord(w);
        case Dest::FieldInst:
        case Dest::Text:
            break;
        case Dest::Skip:
            return;
        }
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
            Unit(u'\u2028');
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
            const QString href = ch.href;
            ch = CharProps();
            ch.href = href;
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
        } else if (w == "pard") {
            m_state.para = ParaProps();
        } else if (w == "ql") {
            m_state.para.alignment = PFA_LEFT;
        } else if (w == "qc") {
            m_state.para.alignment = PFA_CENTER;
        } else if (w == "qr") {
            m_state.para.alignment = PFA_RIGHT;
        } else if (w == "qj") {
            m_state.para.alignment = PFA_JUSTIFY;
        } else if (w == "li") {
            m_state.para.left = ClampParaMeasure(n);
        } else if (w == "ri") {
            m_state.para.right = ClampParaMeasure(n);
        } else if (w == "fi") {
            m_state.para.first = ClampParaMeasure(n);
        } else if (w == "sb") {
            m_state.para.before = ClampParaMeasure(n);
        } else if (w == "sa") {
            m_state.para.after = ClampParaMeasure(n);
        } else if (w == "sl") {
            m_state.para.spacing = ClampParaMeasure(n);
        } else if (w == "slmult") {
            m_state.para.spacingMultiple = n;
        } else if (w == "tx") {
            if (m_state.para.tabs.size() < std::size_t(MAX_TAB_STOPS) && n >= 0)
                m_state.para.tabs.push_back(n);
        } else if (w == "ls") {
            const auto list = m_lsToList.find(n);
            const auto nfc = list == m_lsToList.end() ? m_listNfc.end() : m_listNfc.find(list->second);
            m_state.para.numbering = nfc == m_listNfc.end() ? PFN_BULLET : NumberingOfNfc(nfc->second);
        } else if (w == "pnlvlblt") {
            m_state.para.numbering = PFN_BULLET;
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
                FlushFontBytes();
                m_fontName.push_back(unicode);
            }
            m_skip = m_state.uc;
        } else if (w == "uc") {
            m_state.uc = std::clamp(n, 0, 64);
        } else if (w == "f" && has) {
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
        const std::uint32_t cp = m_fontCodePage ? m_fontCodePage : CodePageOfCharset(m_fontCharset, m_ansi);
        m_fontName += Decode(cp, m_fontBytes);
        m_fontBytes.clear();
    }

    void EndFont()
    {
        if (m_fontNumber == INT_MIN)
            return;
        Font font;
        font.charset = m_fontCharset;
        font.codePage = m_fontCodePage ? m_fontCodePage : CodePageOfCharset(m_fontCharset, m_ansi);
        FlushFontBytes();
        std::u16string name = std::move(m_fontName);
        while (!name.empty() && name.back() == u' ')
            name.pop_back();
        while (!name.empty() && name.front() == u' ')
            name.erase(0, 1);
        font.name = QString::fromUtf16(name.data(), qsizetype(name.size()));
        m_fonts.insert_or_assign(m_fontNumber, std::move(font));
        m_fontNumber = INT_MIN;
        m_fontName.clear();
        m_fontBytes.clear();
    }

    void ColourWord(std::string_view w, int n)
    {
        const BYTE v = BYTE(std::clamp(n, 0, 255));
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

    void EndColour()
    {
        if (m_colourAny)
            m_colours.push_back(RGB(m_red, m_green, m_blue));
        else
            m_colours.push_back(std::nullopt);
        m_colourAny = false;
        m_red = m_green = m_blue = 0;
    }

    void ListWord(std::string_view w, int n)
    {
        if (w == "list") {
            m_listLevels = 0;
            m_listFirstNfc = 0;
        } else if (w == "listlevel") {
            ++m_listLevels;
        } else if ((w == "levelnfc" || w == "levelnfcn") && m_listLevels == 1) {
            m_listFirstNfc = n;
        } else if (w == "listid") {
            m_listNfc[n] = m_listFirstNfc;
        }
    }

    void PnWord(std::string_view w)
    {
        if (w == "pnlvlblt")
            m_state.para.numbering = PFN_BULLET;
        else if (w == "pnlvlbody" || w == "pndec")
            m_state.para.numbering = PFN_ARABIC;
        else if (w == "pnucltr")
            m_state.para.numbering = PFN_UCLETTER;
        else if (w == "pnlcltr")
            m_state.para.numbering = PFN_LCLETTER;
        else if (w == "pnucrm")
            m_state.para.numbering = PFN_UCROMAN;
        else if (w == "pnlcrm")
            m_state.para.numbering = PFN_LCROMAN;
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
        const std::uint32_t cp = CodePage();
        if (cp != m_bytesCodePage)
            FlushBytes();
        m_bytesCodePage = cp;
        m_bytes.push_back(c);
        m_paragraphUsed = true;
    }

    void Unit(char16_t u)
    {
        if (m_state.dest == Dest::FieldInst) {
            FlushFieldBytes();
            m_fieldInst.push_back(u);
            return;
        }
        if (!Text())
            return;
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

    const Font* FontOf(int number) const
    {
        auto it = m_fonts.find(number < 0 ? m_defaultFont : number);
        if (it == m_fonts.end())
            it = m_fonts.find(m_defaultFont);
        return it == m_fonts.end() ? nullptr : &it->second;
    }

    std::uint32_t CodePage() const
    {
        const Font* f = FontOf(m_state.chars.font);
        return f ? f->codePage : m_ansi;
    }

    // The text run continues while the properties stay.
    void Run(const CharProps& props)
    {
        if (!m_text.empty() && !(props == m_runProps))
            FlushText();
        m_runProps = props;
    }

    void FlushBytes()
    {
        if (m_bytes.empty())
            return;
        const std::u16string text = Decode(m_bytesCodePage, m_bytes);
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
        m_cursor.insertText(QString::fromUtf16(m_text.data(), qsizetype(m_text.size())), Format(m_runProps));
        m_text.clear();
    }

    QTextCharFormat Format(const CharProps& p) const
    {
        QTextCharFormat f = m_base;
        if (const Font* font = FontOf(p.font)) {
            if (!font->name.isEmpty())
                SetFace(f, font->name);
            f.setProperty(kPropCharset, font->charset);
        }
        SetSize(f, SaturatedTimes(p.halfPoints, 10));
        f.setFontWeight(p.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(p.italic);
        f.setFontUnderline(p.underline);
        f.setFontStrikeOut(p.strike);
        const auto colour = [&](int index) -> std::optional<COLORREF> {
            if (index <= 0 || std::size_t(index) >= m_colours.size())
                return std::nullopt;
            return m_colours[std::size_t(index)];
        };
        if (const auto c = colour(p.color))
            f.setForeground(QColor(int(*c & 0xFF), int((*c >> 8) & 0xFF), int((*c >> 16) & 0xFF)));
        else
            f.clearForeground();
        if (const auto c = colour(p.back))
            f.setBackground(QColor(int(*c & 0xFF), int((*c >> 8) & 0xFF), int((*c >> 16) & 0xFF)));
        else
            f.clearBackground();
        if (p.offset)
            f.setProperty(kPropOffset, p.offset);
        else
            f.clearProperty(kPropOffset);
        f.setVerticalAlignment(p.script == 2   ? QTextCharFormat::AlignSuperScript
                               : p.script == 1 ? QTextCharFormat::AlignSubScript
                                               : QTextCharFormat::AlignNormal);
        if (!p.href.isEmpty()) {
            f.setAnchor(true);
            f.setAnchorHref(p.href);
        }
        return f;
    }

    void ApplyPara()
    {
        const ParaProps& para = m_state.para;
        PARAFORMAT2 pf{};
        pf.cbSize = sizeof pf;
        pf.dwMask = PFM_ALIGNMENT | PFM_STARTINDENT | PFM_OFFSET | PFM_RIGHTINDENT | PFM_TABSTOPS |
                    PFM_SPACEBEFORE | PFM_SPACEAFTER | PFM_LINESPACING;
        pf.wAlignment = para.alignment;
        // RTF: \li the other lines, \fi the first against them; here the first line's
        // indent and the others' offset against it.
        pf.dxStartIndent =
            int(std::clamp<std::int64_t>(std::int64_t(para.left) + para.first, INT_MIN / 2, INT_MAX / 2));
        pf.dxOffset = int(std::clamp<std::int64_t>(-std::int64_t(para.first), INT_MIN / 2, INT_MAX / 2));
        pf.dxRightIndent = para.right;
        pf.cTabCount = SHORT(para.tabs.size());
        for (std::size_t i = 0; i < para.tabs.size(); ++i)
            pf.rgxTabs[i] = para.tabs[i];
        pf.dySpaceBefore = para.before;
        pf.dySpaceAfter = para.after;
        pf.dyLineSpacing = para.spacing;
        pf.bLineSpacingRule = BYTE(para.spacing == 0 ? 0 : para.spacing < 0 ? 4 : 3);
        QTextBlockFormat bf = m_cursor.blockFormat();
        ApplyParaFormat(pf, bf);
        m_cursor.setBlockFormat(bf);
        SetNumbering(m_cursor.block(), para.numbering);
    }

    void Paragraph()
    {
        FlushText();
        ApplyPara();
        m_cursor.insertBlock(m_cursor.blockFormat(), Format(m_state.chars));
        m_paragraphUsed = true;
    }

    QTextCursor& m_cursor;
    const char* m_p;
    const char* m_end;
    QTextCharFormat m_base;
    State m_state;
    std::vector<State> m_stack;
    bool m_groupStart = false;
    bool m_ignorable = false;
    int m_skip = 0;
    std::uint32_t m_ansi = 1252;
    int m_defaultFont = 0;
    std::map<int, Font> m_fonts;
    int m_fontNumber = INT_MIN;
    int m_fontCharset = 0;
    std::uint32_t m_fontCodePage = 0;
    std::string m_fontBytes;   // of the name, not yet decoded
    std::u16string m_fontName; // decoded so far
    std::vector<std::optional<COLORREF>> m_colours;
    bool m_colourAny = false;
    BYTE m_red = 0, m_green = 0, m_blue = 0;
    std::u16string m_fieldInst;
    std::string m_fieldBytes; // not yet decoded, in m_fieldCodePage
    std::uint32_t m_fieldCodePage = 1252;
    std::map<int, int> m_listNfc;
    std::map<int, int> m_lsToList;
    int m_listLevels = 0;
    int m_listFirstNfc = 0;
    int m_overrideList = 0;
    bool m_paragraphUsed = false;
    std::string m_bytes;
    std::uint32_t m_bytesCodePage = 1252;
    std::u16string m_text;
    CharProps m_runProps;
};

} // namespace

bool ReadRtf(QTextCursor& cursor, std::string_view rtf, const QTextCharFormat& base)
{
    cursor.beginEditBlock();
    Reader reader(cursor, rtf, base);
    const bool read = reader.Run();
    cursor.endEditBlock();
    return read;
}

} // namespace platform::richedit
