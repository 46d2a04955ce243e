#include "knobwork_editbase.h"

#include <Holdwell_ComObj.h>
#include <Textura_Functions.h>
#include <vosk_HashTables.h>
#include <vosk_RTF.h>

#include <platform/gdi.h>

#include <algorithm>
#include <vector>

namespace Knobwork {

namespace {

constexpr unsigned kAlignmentBits = platform::ES_CENTER | platform::ES_RIGHT;

unsigned AlignmentStyle(TextAlignmentEnum alignment)
{
    switch (alignment) {
    case talCenter:
        return platform::ES_CENTER;
    case talRightJustify:
        return platform::ES_RIGHT;
    default:
        return platform::ES_LEFT;
    }
}

// EM_GETSEL: the selection's start and end; 0 and 0 without a window.
void GetSelection(const Control& control, int& start, int& end)
{
    DWORD s = 0;
    DWORD e = 0;
    control.SendMessageA(platform::EM_GETSEL, reinterpret_cast<platform::WPARAM>(&s),
                         reinterpret_cast<platform::LPARAM>(&e));
    start = int(s);
    end = int(e);
}

} // namespace

// --- the inner objects: each answers through the control's own IUnknown ---

class EditBase::ClipboardServer final : public IClipboardServer
{
public:
    explicit ClipboardServer(EditBase* owner) : m_pOwner(owner), m_Unknown(owner->GetUnknown_()) {}
    virtual ~ClipboardServer() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return m_Unknown.QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return m_Unknown.AddRef(); }
    std::uint32_t Release() override { return m_Unknown.Release(); }

    bool CanCopyToClipboard() override { return m_pOwner->HandleAllocated() && m_pOwner->GetSelLength() > 0; }
    bool CanCutToClipboard() override { return CanCopyToClipboard() && !m_pOwner->GetReadOnly(); }
    void CopyToClipboard() override
    {
        if (CanCopyToClipboard())
            m_pOwner->SendMessageA(platform::WM_COPY, 0, 0);
    }
    void CutToClipboard() override
    {
        if (CanCutToClipboard())
            m_pOwner->SendMessageA(platform::WM_CUT, 0, 0);
    }

private:
    EditBase* m_pOwner;
    Holdwell::AggregatedUnknown m_Unknown;
};

class EditBase::ClipboardClient final : public IClipboardClient
{
public:
    explicit ClipboardClient(EditBase* owner) : m_pOwner(owner), m_Unknown(owner->GetUnknown_()) {}
    virtual ~ClipboardClient() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return m_Unknown.QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return m_Unknown.AddRef(); }
    std::uint32_t Release() override { return m_Unknown.Release(); }

    bool CanPasteFromClipboard() override { return m_pOwner->HandleAllocated() && !m_pOwner->GetReadOnly(); }
    void PasteFromClipboard() override
    {
        if (CanPasteFromClipboard())
            m_pOwner->SendMessageA(platform::WM_PASTE, 0, 0);
    }

private:
    EditBase* m_pOwner;
    Holdwell::AggregatedUnknown m_Unknown;
};

class EditBase::EditControl final : public IEditControl
{
public:
    explicit EditControl(EditBase* owner) : m_pOwner(owner), m_Unknown(owner->GetUnknown_()) {}
    virtual ~EditControl() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return m_Unknown.QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return m_Unknown.AddRef(); }
    std::uint32_t Release() override { return m_Unknown.Release(); }

    bool BindEvents(IEditControlEvents* sink, bool bind) override
    {
        return bind ? m_Sinks.Add(sink) : m_Sinks.Remove(sink);
    }
    int GetCurrentLine() override
    {
        return int(m_pOwner->SendMessageA(platform::EM_LINEFROMCHAR, platform::WPARAM(-1), 0));
    }
    short GetLeftMargin() override
    {
        return short(platform::LOWORD(std::uintptr_t(m_pOwner->SendMessageA(platform::EM_GETMARGINS, 0, 0))));
    }
    int GetLineCount() override { return int(m_pOwner->SendMessageA(platform::EM_GETLINECOUNT, 0, 0)); }
    short GetRightMargin() override
    {
        return short(platform::HIWORD(std::uintptr_t(m_pOwner->SendMessageA(platform::EM_GETMARGINS, 0, 0))));
    }
    void SetLeftMargin(short margin) override
    {
        m_pOwner->SendMessageA(platform::EM_SETMARGINS, platform::EC_LEFTMARGIN,
                               platform::MAKELPARAM(margin, 0));
    }
    void SetRightMargin(short margin) override
    {
        m_pOwner->SendMessageA(platform::EM_SETMARGINS, platform::EC_RIGHTMARGIN,
                               platform::MAKELPARAM(0, margin));
    }

    void Notify(int direction)
    {
        // A copy: a sink may unbind itself (or another) from its call.
        std::vector<IEditControlEvents*> sinks;
        for (auto it = m_Sinks.GetFirst(); !it.AtEnd(); it.Next())
            sinks.push_back(it.c_At());
        for (IEditControlEvents* sink : sinks) {
            if (m_Sinks.Contains(sink))
                sink->LeaveControl(direction);
        }
    }

private:
    EditBase* m_pOwner;
    Holdwell::AggregatedUnknown m_Unknown;
    vosk::HashTableT<IEditControlEvents*> m_Sinks;
};

class EditBase::TextSelection final : public ITextSelection
{
public:
    explicit TextSelection(EditBase* owner) : m_pOwner(owner), m_Unknown(owner->GetUnknown_()) {}
    virtual ~TextSelection() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return m_Unknown.QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return m_Unknown.AddRef(); }
    std::uint32_t Release() override { return m_Unknown.Release(); }

    bool CanSelect() override { return true; }
    bool IsReadOnly() override { return m_pOwner->GetReadOnly(); }
    int GetSelLength() override { return m_pOwner->GetSelLength(); }
    int GetSelStart() override { return m_pOwner->GetSelStart(); }
    StringW GetSelText() override { return m_pOwner->GetSelText(); }
    void SetSelLength(int length) override { m_pOwner->SetSelLength(length); }
    void SetSelStart(int start) override { m_pOwner->SetSelStart(start); }
    void SetSelText(const StringW& text) override { m_pOwner->_SetSelText(text); }
    void Select(int start, int length) override { m_pOwner->Select(start, length); }
    void SelectAll() override { m_pOwner->SelectAll(); }

private:
    EditBase* m_pOwner;
    Holdwell::AggregatedUnknown m_Unknown;
};

// --- construction, identity ---

EditBase::EditBase()
    : m_pClipboardServer(std::make_unique<ClipboardServer>(this)),
      m_pClipboardClient(std::make_unique<ClipboardClient>(this)),
      m_pEditControl(std::make_unique<EditControl>(this)),
      m_pTextSelection(std::make_unique<TextSelection>(this))
{}

EditBase::~EditBase()
{
    // The window goes first, while the inner objects still stand; the sinks are not
    // called.
    SetDestroying();
    try {
        DestroyWnd();
    } catch (...) {
        // A destructor raises nothing.
    }
}

HRESULT EditBase::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<EditBase>(iid, this, object) ||
        Holdwell::AnswerInterface<IClipboardServer>(iid, m_pClipboardServer.get(), object) ||
        Holdwell::AnswerInterface<IClipboardClient>(iid, m_pClipboardClient.get(), object) ||
        Holdwell::AnswerInterface<IEditControl>(iid, m_pEditControl.get(), object) ||
        Holdwell::AnswerInterface<ITextSelection>(iid, m_pTextSelection.get(), object))
        return S_OK;
    return Control::QueryInterface_(iid, object);
}

// --- properties ---

void EditBase::_SetAlignment(TextAlignmentEnum alignment)
{
    if (m_Alignment == alignment)
        return;
    m_Alignment = alignment;
    // Without a window the style that the next CreateWnd uses takes the alignment,
    // so that an alignment set before the window exists shows in it.
    if (!HandleAllocated())
        SetWindowStyle((GetWindowStyle() & ~kAlignmentBits) | AlignmentStyle(alignment));
    SetAlignmentToControl(alignment);
}

void EditBase::SetAlignmentToControl(TextAlignmentEnum alignment)
{
    if (!HandleAllocated())
        return;
    SetWindowStyle((GetWindowStyle() & ~kAlignmentBits) | AlignmentStyle(alignment));
}

void EditBase::_SetLimitText(unsigned limit)
{
    if (m_nLimitText == limit)
        return;
    m_nLimitText = limit;
    SetLimitTextToControl(limit);
}

void EditBase::SetLimitTextToControl(unsigned limit)
{
    SendMessageA(platform::EM_LIMITTEXT, limit, 0);
}

void EditBase::_SetReadOnly(bool readOnly)
{
    if (m_bReadOnly == readOnly)
        return;
    m_bReadOnly = readOnly;
    SetReadOnlyToControl(readOnly);
}

void EditBase::SetReadOnlyToControl(bool readOnly)
{
    SendMessageA(platform::EM_SETREADONLY, readOnly ? 1 : 0, 0);
}

// --- the selection ---

int EditBase::GetSelStart() const
{
    int start = 0;
    int end = 0;
    GetSelection(*this, start, end);
    return start;
}

int EditBase::GetSelLength() const
{
    int start = 0;
    int end = 0;
    GetSelection(*this, start, end);
    return end - start;
}

StringW EditBase::GetSelText() const
{
    if (!HandleAllocated())
        return StringW();
    int start = 0;
    int end = 0;
    GetSelection(*this, start, end);
    return GetText().Substring(start, end - 1);
}

void EditBase::Select(int start, int length)
{
    if (!HandleAllocated())
        return;
    SendMessageA(platform::EM_SETSEL, platform::WPARAM(start), platform::LPARAM(start + length));
    SendMessageA(platform::EM_SCROLLCARET, 0, 0);
}

void EditBase::SelectAll()
{
    SendMessageA(platform::EM_SETSEL, 0, platform::LPARAM(-1));
}

void EditBase::SetSelStart(int start)
{
    Select(start, 0);
}

void EditBase::SetSelLength(int length)
{
    Select(GetSelStart(), length);
}

void EditBase::SetSelText(const Textura::LightStringT<char16_t>& text)
{
    if (!HandleAllocated())
        return;
    if (Textura::IsRichText(text)) {
        // Rich text goes in as its plain text, which cannot be undone.
        const StringW plain = vosk::RTFToPlain(text, vosk::rtfLineEndCrLf);
        SendMessageA(platform::EM_REPLACESEL, 0,
                     reinterpret_cast<platform::LPARAM>(plain.c_str() ? plain.c_str() : u""));
        return;
    }
    const StringW copy(text);
    SendMessageA(platform::EM_REPLACESEL, 1,
                 reinterpret_cast<platform::LPARAM>(copy.c_str() ? copy.c_str() : u""));
}

void EditBase::_SetSelText(const StringW& text)
{
    SetSelText(Textura::LightStringT<char16_t>(text.c_str(), text.Length()));
}

void EditBase::ClearSelection()
{
    if (HandleAllocated())
        SendMessageA(platform::WM_CLEAR, 0, 0);
}

bool EditBase::CanDeleteSelection_() const
{
    return HandleAllocated() && !m_bReadOnly && GetSelLength() > 0;
}

void EditBase::DeleteSelection_()
{
    if (CanDeleteSelection_())
        SendMessageA(platform::WM_CLEAR, 0, 0);
}

int EditBase::GetCurrentWord(StringW& word)
{
    const StringW text = GetText();
    const int p = std::clamp(GetSelStart(), 0, text.Length());
    int s = p;
    while (s > 0 && !Textura::IsSpace(text[s - 1]))
        --s;
    int e = p;
    while (e < text.Length() && !Textura::IsSpace(text[e]))
        ++e;
    word = e > s ? text.Substring(s, e - 1) : StringW();
    return s;
}

// --- keys and focus ---

void EditBase::NotifyLeaveControl(int direction)
{
    m_pEditControl->Notify(direction);
}

void EditBase::DoKeyDown(unsigned& key, SpecialKeys keys)
{
    switch (key) {
    case unsigned(platform::VK_DOWN):
    case unsigned(platform::VK_NEXT):
        if (m_pEditControl->GetCurrentLine() == m_pEditControl->GetLineCount() - 1)
            NotifyLeaveControl(key == unsigned(platform::VK_DOWN) ? kLeaveLineDown : kLeavePageDown);
        break;
    case unsigned(platform::VK_UP):
    case unsigned(platform::VK_PRIOR):
        if (m_pEditControl->GetCurrentLine() == 0)
            NotifyLeaveControl(key == unsigned(platform::VK_UP) ? kLeaveLineUp : kLeavePageUp);
        break;
    default:
        break;
    }
    Control::DoKeyDown(key, keys);
}

void EditBase::DoSetFocus(platform::HWND previousFocus)
{
    if (AutoSelect)
        SelectAll();
    Control::DoSetFocus(previousFocus);
}

// --- size ---

void EditBase::GetContentRect(Paneler::Rect area, Paneler::Rect& content) const
{
    content = area;
    int width = area._GetWidth();
    int height = 0;
    const StringW text = GetText();
    GetTextExtent(text.c_str(), text.Length(), width, height);
    if (GetShowBorder()) {
        width += 2 * platform::GetSystemMetrics(platform::SM_CXEDGE);
        height += 2 * platform::GetSystemMetrics(platform::SM_CYEDGE);
    }
    content.right = content.left + width;
    content.bottom = content.top + height;
}

bool EditBase::CanResize(int& width, int& height)
{
    if (GetAutoSize()) {
        const Paneler::Rect area(0, 0, width, height);
        Paneler::Rect interior;
        GetInteriorRect(area, interior);
        bool showHorz = false;
        bool showVert = false;
        Paneler::Rect client;
        CalcScrollBars(GetShowHorzScrollBar(), ssbNever, interior, showHorz, showVert, client);
        Paneler::Rect content;
        GetContentRect(interior, content);
        height += content._GetHeight() - client._GetHeight();
    }
    width = std::max(width, 32);
    const int border = GetShowBorder() ? 2 * platform::GetSystemMetrics(platform::SM_CYEDGE) : 0;
    height = std::max(height, GetFontHeight() + border);
    return Control::CanResize(width, height);
}

// --- re-creation ---

void EditBase::SaveControlState()
{
    int start = 0;
    int end = 0;
    GetSelection(*this, start, end);
    m_nSavedSelStart = start;
    m_nSavedSelEnd = end;
}

void EditBase::RestoreControlState()
{
    Control::RestoreControlState();
    if (!(m_nSavedSelStart == 0 && m_nSavedSelEnd == -1)) {
        SendMessageA(platform::EM_SETSEL, platform::WPARAM(m_nSavedSelStart),
                     platform::LPARAM(m_nSavedSelEnd));
        m_nSavedSelStart = 0;
        m_nSavedSelEnd = -1;
    }
    SetReadOnlyToControl(m_bReadOnly);
    SetLimitTextToControl(m_nLimitText);
}

} // namespace Knobwork
