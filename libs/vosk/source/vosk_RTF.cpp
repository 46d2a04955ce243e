/*
 * Turns RTF held as UTF-16 into plain text, tells whether such text shows anything, and brings
 * line ends to one form. Input that does not begin with {\rtf counts as plain text already. The
 * converter reads its source once from left to right: Run separates groups, controls and text,
 * Control parses what follows a backslash, and Word acts on a control word. The state on top of
 * the group stack decides whether Put and Break add to the output, so hidden groups are parsed
 * like visible ones but leave no text. Control words it does not know have no effect.
 */
#include "vosk_RTF.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vosk {

namespace {

// One line end of the form; an unknown form is CR LF.
void PutLineEnd(std::vector<char16_t>& out, int form)
{
    if (form == rtfLineEndCr) {
        out.push_back('\r');
    } else if (form == rtfLineEndLf) {
        out.push_back('\n');
    } else {
        out.push_back('\r');
        out.push_back('\n');
    }
}

// Windows-1252 0x80..0x9F; the undefined five map to themselves as in the system's
// code-page conversion.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes outside 0x80..0x9F have the same number in Unicode: \'e9 gives 14 * 16 + 9 = 233, which is
// U+00E9.
char16_t FromCp1252(unsigned byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : static_cast<char16_t>(byte);
}

// Groups whose text is no part of the document's visible text.
constexpr const char* kDestinations[] = {
    "author",
    "buptim",
    "colortbl",
    "comment",
    "company",
    "creatim",
    "datastore",
    "doccomm",
    "fonttbl",
    "footer",
    "footerf",
    "footerl",
    "footerr",
    "footnote",
    "ftncn",
    "ftnsep",
    "ftnsepc",
    "generator",
    "header",
    "headerf",
    "headerl",
    "headerr",
    "info",
    "keywords",
    "latentstyles",
    "listoverridetable",
    "listtable",
    "manager",
    "object",
    "operator",
    "pict",
    "printim",
    "private",
    "revtim",
    "rsidtbl",
    "stylesheet",
    "subject",
    "themedata",
    "title",
    "xmlnstbl",
    "colorschememapping",
    "pgdsctbl",
    "filetbl",
    "revtbl",
    "fldinst",
    "objdata",
    "userprops",
};

// The whole word must match, case included: "header" hides its group, while "headery", a mere
// measurement, does not.
bool IsDestination(const char* word)
{
    return std::any_of(std::begin(kDestinations), std::end(kDestinations),
                       [word](const char* d) { return std::strcmp(d, word) == 0; });
}

bool IsLetter(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}

// Gives -1 for a unit that is no hexadecimal digit, which lets Control test and convert with the
// same function.
int HexValue(char16_t c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// What a group inherits from the one around it and gives up at its closing brace.
struct GroupState
{
    bool skip = false;
    int uc = 1; // fallback characters after \uN
};

// Works for a single Run, since m_p only moves forward. It reads the caller's characters in place,
// so they must outlive it.
class Converter
{
public:
    Converter(const char16_t* p, const char16_t* end, int form) : m_p(p), m_End(end), m_Form(form) {}

    Textura::StringT<char16_t> Run()
    {
        // This bottom state is never popped, so m_Groups.back() is valid throughout, even for
        // input with too many closing braces.
        m_Groups.push_back(GroupState());
        while (m_p < m_End) {
            const char16_t c = *m_p++;
            if (c == '{') {
                m_Groups.push_back(m_Groups.back());
                m_GroupStart = true;
                continue;
            }
            // Taken and cleared before the unit is handled, so that only a control directly after
            // the brace sees true. Word needs this to tell a destination from the same word
            // further on in a group.
            const bool groupStart = m_GroupStart;
            m_GroupStart = false;
            if (c == '}') {
                if (m_Groups.size() > 1)
                    m_Groups.pop_back();
                else
                    break; // the outermost group is closed: the document ends
            } else if (c == '\\') {
                // Bare line ends in the source only wrap the file and are dropped below; visible
                // breaks come from controls.
                Control(groupStart);
            } else if (c != '\r' && c != '\n') {
                Put(c);
            }
        }
        return Textura::StringT<char16_t>(m_Out.data(), static_cast<int>(m_Out.size()));
    }

private:
    void Put(char16_t c)
    {
        if (!m_Groups.back().skip)
            m_Out.push_back(c);
    }

    void Break()
    {
        if (m_Groups.back().skip)
            return;
        PutLineEnd(m_Out, m_Form);
    }

    // After a backslash.
    void Control(bool groupStart)
    {
        if (m_p >= m_End)
            return;
        const char16_t c = *m_p;
        // A control symbol is one unit long and takes no parameter or delimiting blank, so a blank
        // after it is text.
        if (!IsLetter(c)) {
            ++m_p;
            switch (c) {
            case '\\':
            case '{':
            case '}':
                Put(c);
                break;
            case '\'':
                if (m_End - m_p >= 2 && HexValue(m_p[0]) >= 0 && HexValue(m_p[1]) >= 0) {
                    Put(FromCp1252(static_cast<unsigned>(HexValue(m_p[0]) * 16 + HexValue(m_p[1]))));
                    m_p += 2;
                } else if (m_p < m_End && HexValue(*m_p) >= 0) {
                    // With one digit, as in \'4z, the 4 is swallowed and z remains text.
                    ++m_p; // a cut escape shows nothing
                }
                break;
            case '*':
                // Hides the rest of the group whatever word follows, so optional destinations need
                // no entry in kDestinations.
                m_Groups.back().skip = true;
                break;
            case '~':
                Put(0x00A0);
                break;
            case '_':
                Put(0x2011);
                break;
            case '\r':
            case '\n':
                // Of a CR LF after the backslash only the CR gets here; Run drops the LF, so the
                // pair makes one break.
                Break();
                break;
            default: // \- (optional hyphen), \: and the like show nothing
                break;
            }
            return;
        }
        char word[33];
        int n = 0;
        while (m_p < m_End && IsLetter(*m_p)) {
            // Letters past the 32nd are read but not kept, which leaves room for the closing zero
            // and keeps the tail of a long word out of the text.
            if (n < 32)
                word[n++] = static_cast<char>(*m_p);
            ++m_p;
        }
        word[n] = 0;
        bool hasParam = false;
        bool negative = false;
        long param = 0;
        // A hyphen is a sign only before a digit. In "\par-x" it stays in the source and is shown
        // as text.
        if (m_p < m_End && *m_p == '-' && m_p + 1 < m_End && IsDigit(m_p[1])) {
            negative = true;
            ++m_p;
        }
        while (m_p < m_End && IsDigit(*m_p)) {
            hasParam = true;
            // Further digits are consumed but no longer counted, so the value stays at or below
            // 9999999 and cannot overflow a 32-bit long.
            if (param < 1000000)
                param = param * 10 + (*m_p - '0');
            ++m_p;
        }
        if (negative)
            param = -param;
        if (m_p < m_End && *m_p == ' ')
            ++m_p; // the delimiting blank belongs to the control word
        Word(word, hasParam, param, groupStart);
    }

    void Word(const char* word, bool hasParam, long param, bool groupStart)
    {
        if (groupStart && IsDestination(word)) {
            m_Groups.back().skip = true;
        } else if (!std::strcmp(word, "par") || !std::strcmp(word, "line") || !std::strcmp(word, "sect") ||
                   !std::strcmp(word, "page")) {
            Break();
        } else if (!std::strcmp(word, "tab")) {
            Put('\t');
        } else if (!std::strcmp(word, "emdash")) {
            Put(0x2014);
        } else if (!std::strcmp(word, "endash")) {
            Put(0x2013);
        } else if (!std::strcmp(word, "bullet")) {
            Put(0x2022);
        } else if (!std::strcmp(word, "lquote")) {
            Put(0x2018);
        } else if (!std::strcmp(word, "rquote")) {
            Put(0x2019);
        } else if (!std::strcmp(word, "ldblquote")) {
            Put(0x201C);
        } else if (!std::strcmp(word, "rdblquote")) {
            Put(0x201D);
        } else if (!std::strcmp(word, "uc") && hasParam) {
            m_Groups.back().uc = param < 0 ? 0 : static_cast<int>(std::min(param, 16L));
        } else if (!std::strcmp(word, "u") && hasParam) {
            Put(static_cast<char16_t>(param < 0 ? param + 65536 : param));
            SkipFallback(m_Groups.back().uc);
        }
    }

    // The fallback of \uN: `count` characters, a \'hh or a control word counting as one;
    // a group boundary ends it early.
    void SkipFallback(int count)
    {
        while (count > 0 && m_p < m_End) {
            const char16_t c = *m_p;
            if (c == '{' || c == '}')
                return;
            if (c == '\\' && m_p + 1 < m_End) {
                if (m_p[1] == '\'') {
                    // Four units make up \'hh; the minimum keeps m_p from passing m_End when the
                    // escape is cut short.
                    m_p += std::min<long>(4, m_End - m_p);
                } else if (IsLetter(m_p[1])) {
                    ++m_p;
                    while (m_p < m_End && IsLetter(*m_p))
                        ++m_p;
                    if (m_p < m_End && *m_p == '-')
                        ++m_p;
                    while (m_p < m_End && IsDigit(*m_p))
                        ++m_p;
                    if (m_p < m_End && *m_p == ' ')
                        ++m_p;
                } else {
                    m_p += 2;
                }
            } else {
                ++m_p;
            }
            --count;
        }
    }

    const char16_t* m_p;
    const char16_t* m_End;
    int m_Form;
    bool m_GroupStart = false;
    std::vector<GroupState> m_Groups;
    std::vector<char16_t> m_Out;
};

bool IsRTF(const Textura::LightStringT<char16_t>& text)
{
    static constexpr char16_t kRtf[] = {'{', '\\', 'r', 't', 'f'};
    // The length is tested first, so the comparison does not read past a short string. A blank
    // before the brace is enough to make the text plain.
    return text.Length() >= 5 && std::memcmp(text.c_str(), kRtf, sizeof kRtf) == 0;
}

} // namespace

Textura::StringT<char16_t> RTFToPlain(const Textura::LightStringT<char16_t>& rtf, int lineEndForm)
{
    if (!IsRTF(rtf))
        return Textura::StringT<char16_t>(rtf);
    return Converter(rtf.c_str(), rtf.c_str() + rtf.Length(), lineEndForm).Run();
}

Textura::StringT<char16_t> RTFToPlain(const Textura::StringT<char16_t>& rtf, int lineEndForm)
{
    const Textura::LightStringT<char16_t> text(rtf);
    // Text that is not RTF is returned from the string itself, without the way through the light
    // string.
    return IsRTF(text) ? RTFToPlain(text, lineEndForm) : rtf;
}

bool RTFIsEmpty(const Textura::LightStringT<char16_t>& rtf)
{
    if (!IsRTF(rtf))
        return rtf.Length() == 0;
    // With the LF form a break is a single unit, so one comparison recognises it below. Blanks and
    // tabs count as content, and a document without output is empty.
    const Textura::StringT<char16_t> plain = RTFToPlain(rtf, rtfLineEndLf);
    const char16_t* p = plain.c_str();
    return std::all_of(p, p + plain.Length(), [](char16_t c) { return c == '\n'; });
}

Textura::StringT<char16_t> AdaptEOL(const Textura::LightStringT<char16_t>& text, int lineEndForm)
{
    const char16_t* p = text.c_str();
    const char16_t* const end = p + text.Length();
    std::vector<char16_t> out;
    out.reserve(static_cast<size_t>(text.Length()));
    while (p != end) {
        const char16_t c = *p++;
        if (c != '\r' && c != '\n') {
            out.push_back(c);
            continue;
        }
        // Takes CR LF as one line end, while a lone CR or LF is one by itself: "a\r\n\nb" has two.
        // The test against end keeps a CR in last place from being read past.
        if (c == '\r' && p != end && *p == '\n')
            ++p;
        PutLineEnd(out, lineEndForm);
    }
    return Textura::StringT<char16_t>(out.data(), static_cast<int>(out.size()));
}

} // namespace vosk
