// The rich edit windows of the tests: a parent that records the notices it gets,
// the library loaded for the test's life, the streams through callbacks and a memory
// surface whose pixels read back.
#pragma once

#include "platform/richedit.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace RichTest {

using namespace platform;

// A field that a notice does not carry stays zero: range is filled for EN_LINK and EN_SELCHANGE,
// rect for EN_REQUESTRESIZE and mouse for EN_LINK.
struct Notice
{
    UINT message; // WM_COMMAND or WM_NOTIFY
    UINT code;
    CHARRANGE range{0, 0};
    RECT rect{0, 0, 0, 0};
    UINT mouse = 0;
};

// One list serves every parent window in the process. Fixture empties it once its windows exist
// and again when it ends, so a test reads its notices while its fixture lives.
inline std::vector<Notice>& Notices()
{
    static std::vector<Notice> notices;
    return notices;
}

// A notice code on which the parent destroys the control that sent it (0: none).
inline UINT& DestroyOnNotice()
{
    // Fixture does not reset this, so a test that sets a code has to put 0 back before the next
    // one runs.
    static UINT code = 0;
    return code;
}

inline LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        Notices().push_back({message, HIWORD(wParam)});
        return 0;
    }
    if (message == WM_NOTIFY) {
        // Each WM_NOTIFY structure begins with an NMHDR, so the code can be read first and then
        // decides which larger structure lParam may be cast to.
        const auto* h = reinterpret_cast<const NMHDR*>(lParam);
        Notice n{message, h->code};
        if (h->code == EN_REQUESTRESIZE)
            n.rect = reinterpret_cast<const REQRESIZE*>(lParam)->rc;
        if (h->code == EN_LINK) {
            n.range = reinterpret_cast<const ENLINK*>(lParam)->chrg;
            n.mouse = reinterpret_cast<const ENLINK*>(lParam)->msg;
        }
        if (h->code == EN_SELCHANGE)
            n.range = reinterpret_cast<const SELCHANGE*>(lParam)->chrg;
        // The notice is copied into the list before the sender may be destroyed. After
        // DestroyWindow nothing reads h, which may point into memory that went with the control.
        Notices().push_back(n);
        if (DestroyOnNotice() && h->code == DestroyOnNotice())
            DestroyWindow(h->hwndFrom);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A COLORREF as a pixel read back: 0x00RRGGBB.
inline std::uint32_t Rgb(COLORREF c)
{
    // A COLORREF is 0x00BBGGRR, so red and blue change places and green stays: RGB(0x12, 0x34,
    // 0x56) is 0x00563412 and becomes 0x00123456.
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// A 32-bit top-down DIB section of w x h in a memory device context (96 dpi).
class Surface
{
public:
    Surface(int w, int h) : m_mem(CreateCompatibleDC(nullptr))
    {
        m_info.bmiHeader.biSize = sizeof m_info.bmiHeader;
        m_info.bmiHeader.biWidth = w;
        // A negative height makes row 0 the top row. Fill and Pixels negate it again to get the
        // real height.
        m_info.bmiHeader.biHeight = -h;
        m_info.bmiHeader.biPlanes = 1;
        m_info.bmiHeader.biBitCount = 32;
        m_info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        m_section = CreateDIBSection(m_mem, &m_info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The bitmap the context came with is kept, because a section can be deleted only once
        // something else is selected in its place.
        m_old = SelectObject(m_mem, m_section);
    }
    ~Surface()
    {
        SelectObject(m_mem, m_old);
        DeleteObject(m_section);
        DeleteDC(m_mem);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC Dc() const { return m_mem; }
    void Fill(COLORREF colour)
    {
        const HBRUSH brush = CreateSolidBrush(colour);
        const RECT all{0, 0, m_info.bmiHeader.biWidth, -m_info.bmiHeader.biHeight};
        FillRect(m_mem, &all, brush);
        DeleteObject(brush);
    }
    // As 0x00RRGGBB, top row first, read through GetDIBits.
    std::vector<std::uint32_t> Pixels()
    {
        // Rows of 32-bit pixels need no padding, so w * h values hold the picture and pixel (x, y)
        // is at y * w + x.
        const int h = -m_info.bmiHeader.biHeight;
        std::vector<std::uint32_t> out(std::size_t(m_info.bmiHeader.biWidth) * std::size_t(h));
        // GetDIBits requires that the bitmap is not selected into a device context, so it is taken
        // out for the read and put back for further drawing.
        SelectObject(m_mem, m_old);
        GetDIBits(m_mem, m_section, 0, UINT(h), out.data(), &m_info, DIB_RGB_COLORS);
        SelectObject(m_mem, m_section);
        return out;
    }

private:
    HDC m_mem;
    BITMAPINFO m_info{};
    HBITMAP m_section = nullptr;
    HGDIOBJ m_old = nullptr;
};

// The library loaded, a parent window and a rich edit in it.
struct Fixture
{
    HMODULE module = nullptr;
    HWND parent = nullptr;
    HWND edit = nullptr;

    explicit Fixture(DWORD style = ES_MULTILINE, int width = 200, int height = 100)
    {
        // Loading the library registers the rich edit window class, so this comes before the
        // control is created.
        module = LoadLibraryExW(u"Riched20.dll", nullptr, 0);
        // The static runs the registration once per process; a second one under the same class
        // name would fail.
        static const ATOM atom = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = u"RichTestParent";
            return RegisterClassExW(&wc);
        }();
        (void)atom;
        parent = CreateWindowExW(0, u"RichTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                 nullptr, nullptr, nullptr);
        edit = CreateWindowExW(0, RICHEDIT_CLASSW, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, width, height,
                               parent, reinterpret_cast<HMENU>(std::uintptr_t(7)), nullptr, nullptr);
        // Drops whatever creation reported, so a test sees the notices of its own actions.
        Notices().clear();
    }
    ~Fixture()
    {
        // Destroying the parent destroys the control with it. This comes before FreeLibrary
        // because the control's window procedure is in the library.
        if (parent)
            DestroyWindow(parent);
        if (module)
            FreeLibrary(module);
        Notices().clear();
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return SendMessageW(edit, message, wParam, lParam);
    }
    // Takes the address of a structure without a cast at the call. A literal 0 does not match T*
    // and goes to the overload above.
    template <typename T>
    LRESULT Send(UINT message, WPARAM wParam, T* pointer) const
    {
        return SendMessageW(edit, message, wParam, reinterpret_cast<LPARAM>(pointer));
    }

    // Asks for the length in UTF-16 units (code page 1200), then fetches with room for the closing
    // null. For "abc\rd" n is 5, the buffer holds 6 units and cb is 12 bytes. GT_DEFAULT leaves a
    // paragraph end as a single \r, so indexes into the string are character positions for Select.
    std::u16string Text() const
    {
        GETTEXTLENGTHEX gtl{GTL_NUMCHARS | GTL_PRECISE, 1200};
        const LRESULT n = SendMessageW(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gtl), 0);
        std::u16string text(std::size_t(n) + 1, u'\0');
        GETTEXTEX gt{};
        gt.cb = DWORD((n + 1) * 2);
        gt.flags = GT_DEFAULT;
        gt.codepage = 1200;
        const LRESULT got = SendMessageW(edit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt),
                                         reinterpret_cast<LPARAM>(text.data()));
        text.resize(std::size_t(got));
        return text;
    }

    // Equal ends place the caret without selecting anything.
    void Select(LONG from, LONG to) const
    {
        CHARRANGE cr{from, to};
        Send(EM_EXSETSEL, 0, &cr);
    }

    CHARFORMAT2W CharFormat(WPARAM scope = SCF_SELECTION) const
    {
        CHARFORMAT2W cf{};
        // The control tells the structure's version by its size, so this is set before the message
        // is sent.
        cf.cbSize = sizeof cf;
        Send(EM_GETCHARFORMAT, scope, &cf);
        return cf;
    }

    // A character beyond 16 bits goes as two WM_CHAR messages, one for each surrogate.
    void Type(std::u16string_view text) const
    {
        for (char16_t c : text)
            Send(WM_CHAR, c, 0);
    }
};

// A stream of bytes handed out `piece` bytes a call (at most what is asked); the
// call numbered `failAt` (from 1) answers `failWith`.
struct Source
{
    std::string data;
    std::size_t piece = 4096;
    int failAt = 0;
    DWORD failWith = 0;
    std::size_t at = 0;
    int calls = 0;
    std::vector<LONG> asked;
};

// The cookie is the address of the Source, which must outlive the EM_STREAMIN call.
inline DWORD SourceCallback(ULONG_PTR cookie, BYTE* buffer, LONG cb, LONG* pcb)
{
    auto* s = reinterpret_cast<Source*>(cookie);
    ++s->calls;
    s->asked.push_back(cb);
    if (s->failAt && s->calls == s->failAt) {
        *pcb = 0;
        return s->failWith;
    }
    // The smallest of three limits, so at never passes the end of data. Once all is handed out n
    // is 0, which tells the control that the stream has ended.
    const std::size_t n = std::min({s->piece, std::size_t(cb), s->data.size() - s->at});
    std::memcpy(buffer, s->data.data() + s->at, n);
    s->at += n;
    *pcb = LONG(n);
    return 0;
}

struct Sink
{
    std::string data;
    std::vector<LONG> pieces;
};

// Takes each piece whole and notes its size, so a test can check how the output was cut.
inline DWORD SinkCallback(ULONG_PTR cookie, BYTE* buffer, LONG cb, LONG* pcb)
{
    auto* s = reinterpret_cast<Sink*>(cookie);
    s->pieces.push_back(cb);
    s->data.append(reinterpret_cast<const char*>(buffer), std::size_t(cb));
    *pcb = cb;
    return 0;
}

struct StreamResult
{
    LRESULT result;
    DWORD error;
};

// The control writes the callback's error, or its own, into es.dwError; result is what the message
// returned.
inline StreamResult StreamIn(const Fixture& f, Source& source, WPARAM format)
{
    EDITSTREAM es{reinterpret_cast<ULONG_PTR>(&source), 0, SourceCallback};
    const LRESULT r = f.Send(EM_STREAMIN, format, &es);
    return {r, es.dwError};
}

inline StreamResult StreamIn(const Fixture& f, const std::string& data, WPARAM format)
{
    Source source{data};
    return StreamIn(f, source, format);
}

// The returned string may hold zero bytes, as UTF-16 output does. A caller that also wants the
// piece sizes passes sinkOut.
inline std::string StreamOut(const Fixture& f, WPARAM format, Sink* sinkOut = nullptr)
{
    Sink sink;
    EDITSTREAM es{reinterpret_cast<ULONG_PTR>(&sink), 0, SinkCallback};
    f.Send(EM_STREAMOUT, format, &es);
    if (sinkOut)
        *sinkOut = sink;
    return sink.data;
}

} // namespace RichTest
