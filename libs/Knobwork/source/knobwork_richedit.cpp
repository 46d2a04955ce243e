#include "knobwork_richedit.h"

#include "knobwork_richedit_impl.h"

#include <Faulter_Errors.h>
#include <Streams_DynamicMemStreams.h>
#include <Streams_MemStreams.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>
#include <vosk_RTF.h>

#include <platform/richedit.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Knobwork {

namespace p = platform;

namespace {

constexpr const char* kModule = "source\\knobwork_richedit";
constexpr int kLibraryAssertLine = 274;
constexpr const char16_t* kLibraryName = u"Riched20.dll";

constexpr DWORD kDisableNoScroll = 0x2000; // ES_DISABLENOSCROLL
constexpr unsigned kLimitText = 0x7ffffff0;
constexpr DWORD kEventMask =
    p::ENM_CHANGE | p::ENM_REQUESTRESIZE | p::ENM_SELCHANGE | p::ENM_LINK; // 0x040C0001
constexpr UINT kUnicodeCodePage = 1200;
constexpr double kTwipsPerPixel = 15.0; // at 96 dots per inch

// The cookie is the stream's write interface; a null cookie stops the transfer.
DWORD StreamOutCallback(ULONG_PTR cookie, BYTE* buffer, LONG count, LONG* written)
{
    if (cookie == 0)
        return 1;
    auto* out = reinterpret_cast<Streams::IWriteStream*>(cookie);
    *written = out->SoftWrite(buffer, int(count));
    return 0;
}

// The cookie is the stream's read interface; a null cookie stops the transfer.
DWORD StreamInCallback(ULONG_PTR cookie, BYTE* buffer, LONG count, LONG* read)
{
    if (cookie == 0)
        return 1;
    auto* in = reinterpret_cast<Streams::IReadStream*>(cookie);
    *read = in->AtEnd() ? 0 : in->SoftRead(buffer, int(count));
    return 0;
}

// The bytes an EM_STREAMOUT of the format writes.
Textura::StringT<char> StreamOut(const Control& control, p::WPARAM format)
{
    const auto stream = Streams::DynamicMemWriteStream::Create();
    const Streams::IWriteStreamPtr out(stream);
    p::EDITSTREAM es;
    std::memset(&es, 0, sizeof es);
    es.dwCookie = reinterpret_cast<ULONG_PTR>(out.Get());
    es.pfnCallback = &StreamOutCallback;
    control.SendMessageA(p::EM_STREAMOUT, format, reinterpret_cast<p::LPARAM>(&es));
    return stream->GetBuffer();
}

// The length without trailing NULs, then without trailing white space.
template <class C>
int TrimmedLength(const C* chars, int n)
{
    while (n > 0 && chars[n - 1] == C(0))
        --n;
    while (n > 0 && Textura::IsSpace(chars[n - 1]))
        --n;
    return n;
}

// RTF as the window reads it: 7-bit text. A character above 127 (which RTF written
// by hand may hold) goes in as a \uN? escape, N the signed 16-bit unit.
Textura::StringT<char> SevenBitRtf(const StringW& text)
{
    const int n = text.Length();
    const char16_t* s = text.c_str();
    int wide = 0;
    for (int i = 0; i < n; ++i)
        wide += s[i] > 127 ? 1 : 0;
    Textura::StringT<char> out;
    if (n == 0)
        return out;
    if (wide == 0) {
        out.Alloc(n);
        char* d = out.str();
        for (int i = 0; i < n; ++i)
            d[i] = char(s[i]);
        return out;
    }
    std::vector<char> bytes;
    bytes.reserve(std::size_t(n) + std::size_t(wide) * 8);
    for (int i = 0; i < n; ++i) {
        if (s[i] <= 127) {
            bytes.push_back(char(s[i]));
            continue;
        }
        char escape[16];
        const int len = std::snprintf(escape, sizeof escape, "\\u%d?", int(static_cast<std::int16_t>(s[i])));
        bytes.insert(bytes.end(), escape, escape + len);
    }
    out.Copy(bytes.data(), int(bytes.size()));
    return out;
}

// Clears a flag on every way out.
class FlagScope
{
public:
    explicit FlagScope(bool& flag) : m_Flag(flag) { m_Flag = true; }
    ~FlagScope() { m_Flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_Flag;
};

} // namespace

// --- construction, identity ---

RichEdit::RichEdit() : m_pRichTextControl(std::make_unique<RichEdit_Implementation::RichTextControl>(this))
{
    m_pRichTextControl->CreateProperties_();
    SetBounds(0, 0, 145, 25);
    SetWindowStyle(p::WS_CHILD | kDisableNoScroll | p::ES_AUTOVSCROLL | p::ES_MULTILINE);
    _SetLimitText(kLimitText);
}

RichEdit::~RichEdit()
{
    // The window goes here, not in a base's destructor, so that its destruction
    // still frees the library this class loaded for it.
    SetDestroying();
    try {
        DestroyWnd();
    } catch (...) {
        // A destructor raises nothing.
    }
    // Property objects held elsewhere lose their owner now.
    m_pRichTextControl.reset();
}

HRESULT RichEdit::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<RichEdit>(iid, this, object) ||
        Holdwell::AnswerInterface<IRichTextControl>(iid, m_pRichTextControl.get(), object))
        return S_OK;
    return Memo::QueryInterface_(iid, object);
}

// --- the window ---

void RichEdit::DoBeforeWindowCreate()
{
    Memo::DoBeforeWindowCreate();
    m_hDLLModule = p::LoadLibraryExW(kLibraryName, nullptr, 0);
    if (m_hDLLModule == nullptr)
        Faulter::ThrowAssertException("m_hDLLModule != NULL", kModule, kLibraryAssertLine);
}

void RichEdit::DoAfterWindowDestroy()
{
    Memo::DoAfterWindowDestroy();
    p::FreeLibrary(m_hDLLModule);
}

void RichEdit::RestoreControlState()
{
    SendMessageA(p::EM_SETEVENTMASK, 0, p::LPARAM(kEventMask));
    SetAutoURLDetect(m_bAutoURL);
    // Formatting attributes do not carry over to a new window; a link does.
    const Holdwell::CoPtr<IFontProperties> defaults = m_pRichTextControl->GetDefaultFontProperties();
    FontAttributeSet attrs = defaults->GetAttributes();
    attrs.Remove(fntBold);
    attrs.Remove(fntItalic);
    attrs.Remove(fntUnderline);
    attrs.Remove(fntStrikeOut);
    defaults->SetAttributes(attrs);
    Memo::RestoreControlState();
    if (GetPlainText().Length() == 0)
        defaults->SetSize(m_nDefaultFontSize);
    SendMessageA(p::EM_SETBKGNDCOLOR, 0, p::LPARAM(GetColor().ToRGB()));
    SetAlignmentToControl(GetAlignment());
    UpdateScrollBars();
}

void RichEdit::_SetColor(Paneler::Color color)
{
    Memo::_SetColor(color);
    SendMessageA(p::EM_SETBKGNDCOLOR, 0, p::LPARAM(color.ToRGB()));
}

void RichEdit::DoSetFocus(p::HWND previousFocus)
{
    Memo::DoSetFocus(previousFocus);
    if (AutoSelect) {
        p::CHARRANGE range{0, -1};
        SendMessageA(p::EM_EXSETSEL, 0, reinterpret_cast<p::LPARAM>(&range));
    }
}

// --- alignment, scroll bars, size ---

TextAlignmentEnum RichEdit::GetAlignmentFromControl() const
{
    p::PARAFORMAT2 pf;
    std::memset(&pf, 0, sizeof pf);
    pf.cbSize = sizeof pf;
    pf.dwMask = p::PFM_ALIGNMENT;
    SendMessageA(p::EM_GETPARAFORMAT, 0, reinterpret_cast<p::LPARAM>(&pf));
    return RichEdit_Implementation::ParagraphAlignmentOf(pf.wAlignment);
}

void RichEdit::SetAlignmentToControl(TextAlignmentEnum alignment)
{
    if (!HandleAllocated())
        return;
    p::PARAFORMAT2 pf;
    std::memset(&pf, 0, sizeof pf);
    pf.cbSize = sizeof pf;
    pf.dwMask = p::PFM_ALIGNMENT;
    pf.wAlignment = RichEdit_Implementation::ParagraphAlignment(alignment);
    SendMessageA(p::EM_SETPARAFORMAT, 0, reinterpret_cast<p::LPARAM>(&pf));
}

void RichEdit::SetScrollBarsToControl(ShowScrollBarEnum horz, ShowScrollBarEnum vert)
{
    if (!HandleAllocated())
        return;
    Paneler::Rect area;
    GetInteriorRect(area);
    bool showHorz = false;
    bool showVert = false;
    Paneler::Rect client;
    CalcScrollBars(horz, vert, area, showHorz, showVert, client);
    // The window shows its bars itself: the style stays, so nothing is re-created.
    SendMessageA(p::EM_SHOWSCROLLBAR, p::SB_HORZ, showHorz ? 1 : 0);
    SendMessageA(p::EM_SHOWSCROLLBAR, p::SB_VERT, showVert ? 1 : 0);
}

void RichEdit::UpdateScrollBars()
{
    if (m_bSettingText)
        return;
    Memo::UpdateScrollBars();
}

void RichEdit::UpdateTextFromControl()
{
    if (m_bSettingText)
        return;
    Memo::UpdateTextFromControl();
}

void RichEdit::SetTextExtent(int width, int height)
{
    m_nTextExtentWidth = width;
    m_nTextExtentHeight = height;
}

void RichEdit::GetContentRect(Paneler::Rect area, Paneler::Rect& content) const
{
    content = area;
    content.right = area.left + m_nTextExtentWidth;
    content.bottom = area.top + m_nTextExtentHeight + 1;
}

void RichEdit::SetWordWrapToControl(bool wrap)
{
    Memo::SetWordWrapToControl(wrap);
    // A re-created window may have lost the text.
    const StringW inWindow = GetTextFromControl();
    const StringW text = GetText();
    if (Textura::StrCompare(inWindow.c_str(), inWindow.Length(), text.c_str(), text.Length()) != 0)
        SetTextToControl(text);
}

// --- URLs and the default size ---

bool RichEdit::SetAutoURLDetect(bool detect)
{
    return SendMessageA(p::EM_AUTOURLDETECT, detect ? 1 : 0, 0) != 0;
}

void RichEdit::_SetAutoURL(bool autoURL)
{
    if (m_bAutoURL == autoURL)
        return;
    m_bAutoURL = autoURL;
    RecreateWnd();
}

void RichEdit::_SetDefaultFontSize(int points)
{
    if (m_nDefaultFontSize == points)
        return;
    m_nDefaultFontSize = points;
    if (GetPlainText().Length() == 0)
        m_pRichTextControl->GetDefaultFontProperties()->SetSize(points);
}

// --- reading text ---

int RichEdit::GetPlainTextLength() const
{
    if (!HandleAllocated())
        return 0;
    p::GETTEXTLENGTHEX gtl{p::GTL_NUMCHARS, kUnicodeCodePage};
    return int(SendMessageA(p::EM_GETTEXTLENGTHEX, reinterpret_cast<p::WPARAM>(&gtl), 0));
}

StringW RichEdit::GetPlainText() const
{
    if (!HandleAllocated())
        return vosk::RTFToPlain(GetText(), vosk::rtfLineEndCr);
    const int n = GetPlainTextLength();
    if (n <= 0)
        return StringW();
    // Room for the terminator that the window writes after the n characters.
    std::vector<char16_t> buffer(std::size_t(n) + 1, u'\0');
    p::GETTEXTEX gt;
    std::memset(&gt, 0, sizeof gt);
    gt.cb = DWORD((n + 1) * 2);
    gt.flags = p::GT_DEFAULT;
    gt.codepage = kUnicodeCodePage;
    const int got = int(SendMessageA(p::EM_GETTEXTEX, reinterpret_cast<p::WPARAM>(&gt),
                                     reinterpret_cast<p::LPARAM>(buffer.data())));
    return StringW(buffer.data(), std::clamp(got, 0, n));
}

StringW RichEdit::GetPlainTextRange(int first, int end) const
{
    if (!HandleAllocated() || end <= first)
        return StringW();
    std::vector<char16_t> buffer(std::size_t(end - first) + 1, u'\0');
    p::TEXTRANGEW range{{LONG(first), LONG(end)}, buffer.data()};
    const int got = int(SendMessageA(p::EM_GETTEXTRANGE, 0, reinterpret_cast<p::LPARAM>(&range)));
    return StringW(buffer.data(), std::clamp(got, 0, end - first));
}

StringW RichEdit::GetSelText() const
{
    if (!HandleAllocated())
        return StringW();
    DWORD start = 0;
    DWORD end = 0;
    SendMessageA(p::EM_GETSEL, reinterpret_cast<p::WPARAM>(&start), reinterpret_cast<p::LPARAM>(&end));
    if (end <= start)
        return StringW();
    return GetPlainText().Substring(int(start), int(end) - 1);
}

int RichEdit::GetCurrentWord(StringW& word)
{
    word = StringW();
    if (!HandleAllocated())
        return 0;
    int start = GetSelStart();
    int end = start;
    const int length = GetPlainTextLength();
    const auto boundary = [this](int pos) {
        const p::LRESULT cls = SendMessageA(p::EM_FINDWORDBREAK, p::WB_CLASSIFY, p::LPARAM(pos));
        return (cls & (p::WBF_ISWHITE | p::WBF_BREAKLINE)) != 0;
    };
    while (start > 0 && !boundary(start - 1))
        --start;
    while (end <= length && !boundary(end))
        ++end;
    word = GetPlainTextRange(start, end);
    return start;
}

Textura::StringT<char> RichEdit::GetRichTextFromControl() const
{
    if (!HandleAllocated())
        return Textura::StringT<char>();
    const Textura::StringT<char> bytes = StreamOut(*this, p::SF_RTF);
    return bytes.Left(TrimmedLength(bytes.c_str(), bytes.Length()));
}

StringW RichEdit::GetPlainTextFromControl() const
{
    if (!HandleAllocated())
        return StringW();
    const Textura::StringT<char> bytes = StreamOut(*this, p::SF_TEXT | p::SF_UNICODE);
    StringW text;
    text.Copy(reinterpret_cast<const char16_t*>(bytes.c_str()), bytes.Length() / 2);
    return text.Left(TrimmedLength(text.c_str(), text.Length()));
}

StringW RichEdit::GetTextFromControl() const
{
    // The window writes 7-bit RTF: each byte is one character.
    const Textura::StringT<char> rtf = GetRichTextFromControl();
    StringW text;
    if (rtf.Length() == 0)
        return text;
    text.Alloc(rtf.Length());
    char16_t* d = text.str();
    const char* s = rtf.c_str();
    for (int i = 0; i < rtf.Length(); ++i)
        d[i] = char16_t(static_cast<unsigned char>(s[i]));
    return text;
}

// --- writing text ---

void RichEdit::SetTextToControl(const StringW& text)
{
    if (text.IsRichText())
        SetRichTextToControl(text);
    else
        SetPlainTextToControl(text);
}

void RichEdit::SetPlainTextToControl(const StringW& text)
{
    if (!HandleAllocated())
        return;
    static const char kNothing = 0;
    const char* start = text.Length() ? reinterpret_cast<const char*>(text.c_str()) : &kNothing;
    const Streams::IReadStreamPtr in(Streams::MemReadStream::Create(start, start + 2 * text.Length()));
    StreamIn(in.Get(), p::SF_TEXT | p::SF_UNICODE);
}

void RichEdit::SetRichTextToControl(const StringW& text)
{
    if (!HandleAllocated())
        return;
    const Textura::StringT<char> rtf = SevenBitRtf(text);
    static const char kNothing = 0;
    const char* start = rtf.Length() ? rtf.c_str() : &kNothing;
    const Streams::IReadStreamPtr in(Streams::MemReadStream::Create(start, start + rtf.Length()));
    StreamIn(in.Get(), p::SF_RTF);
}

void RichEdit::StreamIn(Streams::IReadStream* in, p::WPARAM format)
{
    p::EDITSTREAM es;
    std::memset(&es, 0, sizeof es);
    es.dwCookie = reinterpret_cast<ULONG_PTR>(in);
    es.pfnCallback = &StreamInCallback;
    {
        // The window's change notices while it reads wait for the end.
        FlagScope setting(m_bSettingText);
        SendMessageA(p::EM_STREAMIN, format, reinterpret_cast<p::LPARAM>(&es));
    }
    UpdateTextFromControl();
    UpdateScrollBars();
}

// --- rendering ---

void RichEdit::Draw(Paneler::Canvas& canvas, const Paneler::Rect& rect) const
{
    Paneler::Rect twips = rect;
    twips.Multiply(kTwipsPerPixel);
    p::FORMATRANGE fr;
    std::memset(&fr, 0, sizeof fr);
    fr.hdc = canvas.GetHandle();
    fr.hdcTarget = canvas.GetHandle();
    fr.rc = twips;
    fr.rcPage = twips;
    fr.chrg = p::CHARRANGE{0, -1};
    SendMessageA(p::EM_FORMATRANGE, 1, reinterpret_cast<p::LPARAM>(&fr));
    // Frees the window's cached formatting.
    SendMessageA(p::EM_FORMATRANGE, 0, 0);
}

} // namespace Knobwork
