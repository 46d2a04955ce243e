// TCustomMemo, TMemo and the memo's lines.
#include "platform/vcl/vcl_memo.h"

#include <platform/codepage.h>

#include <string>

namespace Vcl {

namespace {

// In the order of TScrollStyle's ordinals; CreateParams indexes its table of window styles by the
// same values, so both lists have to change together.
constexpr const char* kScrollStyleIdentifiers[] = {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"};

// Lone CR and lone LF become CR LF.
AnsiString AdjustLineBreaks(const AnsiString& text)
{
    std::string out;
    // An empty string may give a null pointer here; with the length 0 the loop then never reads
    // it.
    const char* s = text.c_str() ? text.c_str() : "";
    const int n = text.Length();
    out.reserve(std::size_t(n) + 16);
    for (int i = 0; i < n; ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            out += "\r\n";
            // The LF of a pair is skipped because the break has already been written.
            // "a\rb\nc\r\nd" thus comes out with three CR LF pairs, and text that is already right
            // passes unchanged.
            if (s[i] == '\r' && i + 1 < n && s[i + 1] == '\n')
                ++i;
        } else {
            out += s[i];
        }
    }
    return AnsiString(out.data(), int(out.size()));
}

LRESULT Send(TCustomMemo* memo, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return platform::SendMessageW(memo->Handle(), msg, wParam, lParam);
}

// The lines of the text the memo keeps without a window, changed and given back.
template <class F>
void EditKept(TCustomMemo* memo, F&& change)
{
    // The kept text has no line access of its own, so it is split, changed and joined again as a
    // whole. SetText is called even when the change altered nothing.
    TStringList lines;
    lines.SetText(memo->Text());
    change(lines);
    memo->SetText(lines.Text());
}

} // namespace

const TTypeInfo kTScrollStyleTypeInfo = EnumType("TScrollStyle", kScrollStyleIdentifiers);

// ---- the lines -------------------------------------------------------------------------------

int TMemoStrings::GetCount() const
{
    // Without a window the count comes from splitting the kept text. Asking the memo for its
    // handle here would create a window just to count lines.
    if (!m_memo->HandleAllocated()) {
        TStringList lines;
        lines.SetText(m_memo->Text());
        return lines.Count();
    }
    // An edit control reports at least one line. An empty memo gives 1, its last line has length
    // 0, and the result is 0; "a" with a CR LF gives 2 and ends as 1. EM_LINELENGTH takes a
    // character index, not a line number, hence the EM_LINEINDEX inside.
    int count = int(Send(m_memo, platform::EM_GETLINECOUNT, 0, 0));
    // The edit counts the empty line after a last CR LF; the lines do not.
    if (count > 0 && Send(m_memo, platform::EM_LINELENGTH,
                          WPARAM(Send(m_memo, platform::EM_LINEINDEX, WPARAM(count - 1), 0)), 0) == 0)
        --count;
    return count;
}

AnsiString TMemoStrings::Get(int index) const
{
    if (!m_memo->HandleAllocated()) {
        TStringList lines;
        lines.SetText(m_memo->Text());
        return index >= 0 && index < lines.Count() ? lines.Strings(index) : AnsiString();
    }
    const LRESULT start = Send(m_memo, platform::EM_LINEINDEX, WPARAM(index), 0);
    // EM_LINEINDEX answers a line number of -1 with the line of the caret, so a negative index has
    // to be refused separately; a start below 0 means that the line does not exist. Reading out of
    // range gives an empty string, while Put, Insert and Delete raise.
    if (index < 0 || start < 0)
        return AnsiString();
    const LRESULT length = Send(m_memo, platform::EM_LINELENGTH, WPARAM(start), 0);
    if (length <= 0)
        return AnsiString();
    if (length < 0xFFFF) {
        std::u16string buffer(std::size_t(length) + 1, u'\0');
        // EM_GETLINE reads the buffer's size from its first 16 bits. The longest line taken here
        // has 65534 characters, which makes 65535 with the extra one and still fits.
        buffer[0] = char16_t(buffer.size());
        const LRESULT got =
            Send(m_memo, platform::EM_GETLINE, WPARAM(index), reinterpret_cast<LPARAM>(buffer.data()));
        // The copied line has no terminating null, so the returned count decides the length; the
        // clamp keeps an unexpected answer inside the buffer.
        buffer.resize(std::size_t(std::clamp<LRESULT>(got, 0, length)));
        return WindowTextToAnsi(buffer);
    }
    // EM_GETLINE's buffer size is a WORD: a longer line is cut out of the whole text.
    const AnsiString text = m_memo->Text();
    // The character index serves as a byte offset into the text, which relies on one byte per
    // character. The length is limited to what the text still holds after the start.
    return AnsiString(text.c_str() + start, int(std::min<LRESULT>(length, text.Length() - start)));
}

void TMemoStrings::Put(int index, const AnsiString& s)
{
    // The range is checked against GetCount, not the edit's own count, so the empty line after a
    // last CR LF cannot be addressed.
    if (index < 0 || index >= GetCount())
        ErrListIndex(index);
    if (!m_memo->HandleAllocated()) {
        EditKept(m_memo, [&](TStringList& lines) { lines.SetStrings(index, s); });
        return;
    }
    const LRESULT start = Send(m_memo, platform::EM_LINEINDEX, WPARAM(index), 0);
    const LRESULT length = Send(m_memo, platform::EM_LINELENGTH, WPARAM(start), 0);
    const std::u16string wide = AnsiToWindowText(s);
    // The selection covers the line's characters without its CR LF, so replacing it leaves the
    // line break and the lines below in place. The wParam of 0 in EM_REPLACESEL keeps the change
    // out of the undo buffer.
    Send(m_memo, platform::EM_SETSEL, WPARAM(start), LPARAM(start + length));
    Send(m_memo, platform::EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void TMemoStrings::Insert(int index, const AnsiString& s)
{
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > GetCount())
        ErrListIndex(index);
    if (!m_memo->HandleAllocated()) {
        EditKept(m_memo, [&](TStringList& lines) { lines.Insert(index, s); });
        return;
    }
    LRESULT start = Send(m_memo, platform::EM_LINEINDEX, WPARAM(index), 0);
    AnsiString line = s;
    std::u16string wide;
    if (start >= 0) {
        // The edit has a line at this position, so the new text goes in front of it and brings its
        // own break. This also covers an empty memo and a text that ends in CR LF, where the
        // edit's last empty line is the place to insert.
        wide = AnsiToWindowText(line) + u"\r\n";
    } else {
        // After a last line that has no CR LF of its own.
        start = Send(m_memo, platform::EM_LINEINDEX, WPARAM(index - 1), 0);
        if (start < 0)
            return;
        // The end of the previous line. For "a" and index 1 there is no second line, so the start
        // is 0 + 1 and the text becomes "a", CR LF and the new line.
        start += Send(m_memo, platform::EM_LINELENGTH, WPARAM(start), 0);
        wide = u"\r\n" + AnsiToWindowText(line);
    }
    Send(m_memo, platform::EM_SETSEL, WPARAM(start), LPARAM(start));
    Send(m_memo, platform::EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void TMemoStrings::Delete(int index)
{
    if (index < 0 || index >= GetCount())
        ErrListIndex(index);
    if (!m_memo->HandleAllocated()) {
        EditKept(m_memo, [&](TStringList& lines) { lines.Delete(index); });
        return;
    }
    const LRESULT start = Send(m_memo, platform::EM_LINEINDEX, WPARAM(index), 0);
    LRESULT end = Send(m_memo, platform::EM_LINEINDEX, WPARAM(index + 1), 0);
    // The start of the next line lies behind this line's CR LF, so the break goes with the line. A
    // last line has no next one and is cleared up to its end; the break before it stays, and
    // GetCount does not count the empty line after it.
    if (end < 0)
        end = start + Send(m_memo, platform::EM_LINELENGTH, WPARAM(start), 0);
    Send(m_memo, platform::EM_SETSEL, WPARAM(start), LPARAM(end));
    Send(m_memo, platform::EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u""));
}

void TMemoStrings::Clear()
{
    m_memo->Clear();
}

AnsiString TMemoStrings::GetTextStr() const
{
    return m_memo->Text();
}

void TMemoStrings::SetTextStr(const AnsiString& text)
{
    const AnsiString adjusted = AdjustLineBreaks(text);
    if (!m_memo->HandleAllocated()) {
        m_memo->SetText(adjusted);
        return;
    }
    // Compared with the window's text in UTF-16, the length first, so that a long
    // text is neither encoded back nor read when its length differs.
    const std::u16string wide = AnsiToWindowText(adjusted);
    const LRESULT length = Send(m_memo, platform::WM_GETTEXTLENGTH, 0, 0);
    if (length == LRESULT(wide.size())) {
        std::u16string now(wide.size() + 1, u'\0');
        const LRESULT got =
            Send(m_memo, platform::WM_GETTEXT, WPARAM(now.size()), reinterpret_cast<LPARAM>(now.data()));
        // The buffer has room for the terminating null that WM_GETTEXT writes; it is cut off so
        // that the comparison sees characters only.
        now.resize(std::size_t(std::clamp<LRESULT>(got, 0, length)));
        if (now == wide)
            return;
    }
    // Reached when the texts differ, so assigning the same text again keeps the caret, the scroll
    // position and the undo state. A multiline edit sends no EN_CHANGE for WM_SETTEXT, so the
    // change is announced to the memo by hand.
    Send(m_memo, platform::WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    m_memo->Perform(CM_TEXTCHANGED, 0, 0);
}

void TMemoStrings::SetUpdateState(bool updating)
{
    if (!m_memo->HandleAllocated())
        return;
    // WM_SETREDRAW takes the opposite of updating. What changed while drawing was off has not been
    // painted, so turning it on again must be followed by invalidating the whole window.
    Send(m_memo, platform::WM_SETREDRAW, WPARAM(!updating), 0);
    if (!updating)
        platform::InvalidateRect(m_memo->Handle(), nullptr, 1);
}

// ---- TCustomMemo -----------------------------------------------------------------------------

TClass TCustomMemo::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TCustomMemo::WMGetDlgCode>(platform::WM_GETDLGCODE),
    };
    static constexpr TClassInfo kClass = {
        "TCustomMemo", &TCustomEdit::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
    return &kClass;
}

TClass TCustomMemo::ClassType() const
{
    return ClassInfo();
}

TClass TMemo::ClassInfo()
{
    namespace P = ControlProps;
    namespace E = EditProps;
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        {"Alignment", &kTAlignmentTypeInfo, Read<&TCustomMemo::Alignment>, Write<&TCustomMemo::SetAlignment>,
         Default(taLeftJustify)},
        P::Anchors,
        P::BevelEdges,
        P::BevelInner,
        P::BevelKind,
        P::BevelOuter,
        P::BiDiMode,
        E::BorderStyle,
        P::WindowColor,
        P::Constraints,
        P::Ctl3D,
        P::DragCursor,
        P::DragKind,
        P::DragMode,
        P::Enabled,
        P::Font,
        E::HideSelection,
        {"Lines", &ClassTypeInfo<TStrings>, Read<&TCustomMemo::GetLines_>, Write<&TCustomMemo::SetLines>},
        E::MaxLength,
        P::ParentBiDiMode,
        P::ParentWindowColor,
        P::ParentCtl3D,
        P::ParentFont,
        P::ParentShowHint,
        P::PopupMenu,
        E::ReadOnly,
        {"ScrollBars", &kTScrollStyleTypeInfo, Read<&TCustomMemo::ScrollBars>,
         Write<&TCustomMemo::SetScrollBars>, Default(ssNone)},
        P::ShowHint,
        P::TabOrder,
        {"TabStop", &kBooleanTypeInfo, Read<&TWinControl::TabStop>, Write<&TWinControl::SetTabStop>,
         Default(true)},
        P::Visible,
        {"WantReturns", &kBooleanTypeInfo, Read<&TCustomMemo::WantReturns>,
         Write<&TCustomMemo::SetWantReturns>, Default(true)},
        {"WantTabs", &kBooleanTypeInfo, Read<&TCustomMemo::WantTabs>, Write<&TCustomMemo::SetWantTabs>,
         Default(false)},
        {"WordWrap", &kBooleanTypeInfo, Read<&TCustomMemo::WordWrap>, Write<&TCustomMemo::SetWordWrap>,
         Default(true)},
        E::OnChange,
        P::OnClick,
        P::OnContextPopup,
        P::OnDblClick,
        P::OnDragDrop,
        P::OnDragOver,
        P::OnEndDock,
        P::OnEndDrag,
        P::OnEnter,
        P::OnExit,
        P::OnKeyDown,
        P::OnKeyPress,
        P::OnKeyUp,
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
        P::OnStartDock,
        P::OnStartDrag,
    };
    static constexpr TClassInfo kClass = {
        "TMemo", &TCustomMemo::ClassInfo, &ComponentFactory<TMemo>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TMemo::ClassType() const
{
    return ClassInfo();
}

TCustomMemo::TCustomMemo(TComponent* owner)
    : TCustomEdit(owner), m_lines(std::make_unique<TMemoStrings>(this))
{
    // Turned off before the bounds are set, as a memo's height is chosen freely and does not
    // follow from its font.
    SetAutoSize(false);
    SetBounds(Left(), Top(), 185, 89);
}

TCustomMemo::~TCustomMemo() = default;

void TCustomMemo::SetAlignment(TAlignment value)
{
    if (m_alignment == value)
        return;
    m_alignment = value;
    // Alignment, scroll bars, wrapping and the handling of Enter are window styles that the edit
    // control takes at its creation, so these setters recreate the window. The early return avoids
    // that cost when nothing changes.
    RecreateWnd();
}

void TCustomMemo::SetScrollBars(TScrollStyle value)
{
    if (m_scrollBars == value)
        return;
    m_scrollBars = value;
    RecreateWnd();
}

void TCustomMemo::SetWantReturns(bool value)
{
    if (m_wantReturns == value)
        return;
    m_wantReturns = value;
    RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool value)
{
    if (m_wordWrap == value)
        return;
    m_wordWrap = value;
    RecreateWnd();
}

TPoint TCustomMemo::CaretPos()
{
    const int start = SelStart();
    if (!HandleAllocated())
        return {start, 0};
    const int line = int(Send(this, platform::EM_LINEFROMCHAR, WPARAM(start), 0));
    return {start - int(Send(this, platform::EM_LINEINDEX, WPARAM(line), 0)), line};
}

void TCustomMemo::SetCaretPos(TPoint value)
{
    const LRESULT start = Send(this, platform::EM_LINEINDEX, WPARAM(value.y), 0);
    // Equal start and end place the caret without selecting anything. A line that does not exist
    // yields -1 above, and the caret stays where it is.
    if (start >= 0)
        Send(this, platform::EM_SETSEL, WPARAM(start + value.x), LPARAM(start + value.x));
}

void TCustomMemo::CreateParams(TCreateParams& params)
{
    // Indexed by the ordinals of TAlignment and TScrollStyle; the alignments go left, right,
    // center, so the entries cannot be sorted differently.
    static constexpr ::DWORD kAlignments[] = {platform::ES_LEFT, platform::ES_RIGHT, platform::ES_CENTER};
    static constexpr ::DWORD kScrollBars[] = {0, platform::WS_HSCROLL, platform::WS_VSCROLL,
                                              platform::WS_HSCROLL | platform::WS_VSCROLL};
    // The base fills in the style first, since a bit it sets is taken away again below: a
    // multiline edit wraps its lines exactly when ES_AUTOHSCROLL is absent.
    TCustomEdit::CreateParams(params);
    if (m_wordWrap)
        params.Style &= ~::DWORD(platform::ES_AUTOHSCROLL);
    params.Style |= platform::ES_MULTILINE | kAlignments[int(m_alignment)] | kScrollBars[int(m_scrollBars)];
    if (m_wantReturns)
        params.Style |= platform::ES_WANTRETURN;
}

// Without WantReturns Enter is the form's: the default button takes the key down, and
// where none does, the return it types is still no line break. Ctrl+Enter's line feed
// always is one.
void TCustomMemo::KeyPress(char& key)
{
    TCustomEdit::KeyPress(key);
    // Tested after the base has had the key, so a key changed there is judged by its new value.
    // Setting it to 0 swallows it.
    if (key == '\r' && !m_wantReturns)
        key = 0;
}

void TCustomMemo::WMGetDlgCode(TMessage& message)
{
    // The edit's own answer is fetched first and then corrected. A multiline edit claims all keys,
    // which would keep Enter from the form's default button, so that claim is withdrawn when the
    // memo does not want returns. The tab key is claimed or released by WantTabs alone.
    DefaultHandler(message);
    if (m_wantTabs)
        message.Result |= platform::DLGC_WANTTAB;
    else
        message.Result &= ~LRESULT(platform::DLGC_WANTTAB);
    if (!m_wantReturns)
        message.Result &= ~LRESULT(platform::DLGC_WANTALLKEYS);
}

} // namespace Vcl
