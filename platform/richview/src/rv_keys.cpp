// The editor's keys, mouse, caret and clipboard.
#include "rv_edit_internal.h"
#include "rv_layout.h"

#include "platform/clipboard.h"
#include "platform/keyboard.h"
#include "platform/richview/rvlinear.h"
#include "platform/winuser.h"

#include <algorithm>

namespace RichView {

using namespace Vcl;

// ---- the caret -----------------------------------------------------------------------

void TCustomRichViewEdit::UpdateCaret_()
{
    if (!HandleAllocated() || platform::GetFocus() != Handle())
        return;
    const bool hidden = m_redrawOff || (m_readOnly && m_editorOptions.Contains(rvoHideReadOnlyCaret));
    int x = 0, top = 0, height = 0;
    if (hidden || !_CaretRect(GetCurItemNo(), GetOffsetInCurItem(), x, top, height)) {
        platform::DestroyCaret();
        return;
    }
    platform::CreateCaret(Handle(), nullptr, 1, height);
    platform::SetCaretPos(x, top - VScrollPos());
    platform::ShowCaret(Handle());
}

void TCustomRichViewEdit::Scrolled_()
{
    UpdateCaret_();
}

void TCustomRichViewEdit::ScrollToCaret_()
{
    if (!_Formatted())
        return;
    int x = 0, top = 0, height = 0;
    if (!_CaretRect(GetCurItemNo(), GetOffsetInCurItem(), x, top, height))
        return;
    const int client = HandleAllocated() ? ClientHeight() : Height();
    if (top < VScrollPos())
        ScrollTo(top);
    else if (top + height > VScrollPos() + client)
        ScrollTo(top + height - client);
}

// ---- moving --------------------------------------------------------------------------

namespace {

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

void TCustomRichViewEdit::MoveCaret_(std::uint16_t key, bool ctrl, bool shift)
{
    if (ItemCount() == 0)
        return;
    if (!_Formatted())
        Format();
    const int ci = GetCurItemNo(), co = GetOffsetInCurItem();
    const int pos = RVGetLinearPos(this, ci, co);
    const int length = RVGetLinearLength(this);
    const int breakChars = RVCharsPerLineBreak();
    int item = ci, offs = co;
    const auto at = [&](int linear) { RVGetItemAt(this, linear, item, offs); };
    const auto getOut = [&](TRVGetOutDirection direction) {
        if (OnCaretGetOut)
            OnCaretGetOut(this, direction);
    };
    const bool vertical = key == platform::VK_UP || key == platform::VK_DOWN || key == platform::VK_PRIOR ||
                          key == platform::VK_NEXT;
    int cx = 0, ctop = 0, cheight = 0;
    _CaretRect(ci, co, cx, ctop, cheight);
    if (!vertical)
        m_caretX = -1;
    else if (m_caretX < 0)
        m_caretX = cx;
    const int line = _LineOf(ci, co);
    switch (key) {
    case platform::VK_LEFT: {
        if (pos == 0) {
            getOut(rvdLeft);
            return;
        }
        int target = pos - 1;
        at(target);
        if (RVGetLinearPos(this, item, offs) != target)
            at(target = pos - breakChars);
        if (ctrl && _Data().Items[item].IsText()) {
            const WideString text = GetItemTextW(item);
            int o = offs - 1;
            while (o > 0 && IsSpace(text.c_str()[o - 1]))
                --o;
            while (o > 0 && !IsSpace(text.c_str()[o - 1]))
                --o;
            offs = o + 1;
        }
        break;
    }
    case platform::VK_RIGHT: {
        if (pos >= length) {
            getOut(rvdRight);
            return;
        }
        int target = pos + 1;
        at(target);
        if (RVGetLinearPos(this, item, offs) != target)
            at(target = std::min(length, pos + breakChars));
        if (ctrl && _Data().Items[ci].IsText() && item == ci) {
            const WideString text = GetItemTextW(ci);
            int o = co - 1;
            while (o < text.Length() && !IsSpace(text.c_str()[o]))
                ++o;
            while (o < text.Length() && IsSpace(text.c_str()[o]))
                ++o;
            offs = o + 1;
        }
        break;
    }
    case platform::VK_UP:
    case platform::VK_DOWN: {
        const bool up = key == platform::VK_UP;
        if (line < 0)
            return;
        if ((up && line == 0) || (!up && line + 1 >= _LineCount())) {
            getOut(up ? rvdUp : rvdDown);
            return;
        }
        const TRect r = _LineRect(line + (up ? -1 : 1));
        _PositionAt(m_caretX, r.top, item, offs);
        break;
    }
    case platform::VK_PRIOR:
    case platform::VK_NEXT: {
        const int client = HandleAllocated() ? ClientHeight() : Height();
        const int y = std::clamp(ctop + (key == platform::VK_PRIOR ? -client : client), 0, DocumentHeight());
        _PositionAt(m_caretX, y, item, offs);
        ScrollTo(VScrollPos() + (key == platform::VK_PRIOR ? -client : client));
        break;
    }
    case platform::VK_HOME:
    case platform::VK_END: {
        const bool home = key == platform::VK_HOME;
        if (ctrl) {
            at(home ? 0 : length);
        } else if (line >= 0) {
            const TRect r = _LineRect(line);
            _PositionAt(home ? r.left - 1 : r.right + 1, r.top, item, offs);
            if (!home && item >= 0 && _Data().Items[item].IsText()) {
                // After the line's last character (before a wrapped line's spaces).
                int x = 0, t = 0, h = 0;
                _CaretRect(item, offs, x, t, h);
                if (_LineOf(item, offs) != line && offs > 1)
                    --offs;
            }
        }
        break;
    }
    default:
        return;
    }
    if (item >= 0)
        SetCaret_(item, offs, shift);
}

// Deletes the character (or word) before or after the caret, or the selection.
bool TCustomRichViewEdit::DeleteChar_(bool forward, bool word)
{
    return Change_(rvutDelete, [&] {
        int s0, o0, s1, o1;
        if (SelectionExists()) {
            GetSelectionBounds(s0, o0, s1, o1, true);
            DeleteRange_(s0, o0, s1, o1);
            return true;
        }
        const int ci = GetCurItemNo(), co = GetOffsetInCurItem();
        const int pos = RVGetLinearPos(this, ci, co);
        const int length = RVGetLinearLength(this);
        if ((!forward && pos == 0) || (forward && pos >= length))
            return false;
        int item = ci, offs = co;
        const int step = forward ? 1 : -1;
        RVGetItemAt(this, pos + step, item, offs);
        if (RVGetLinearPos(this, item, offs) != pos + step)
            RVGetItemAt(this, std::clamp(pos + step * RVCharsPerLineBreak(), 0, length), item, offs);
        if (word && item == ci && _Data().Items[ci].IsText()) {
            const WideString text = GetItemTextW(ci);
            int o = offs - 1;
            if (forward) {
                while (o < text.Length() && !IsSpace(text.c_str()[o]))
                    ++o;
                while (o < text.Length() && IsSpace(text.c_str()[o]))
                    ++o;
            } else {
                while (o > 0 && !IsSpace(text.c_str()[o - 1]))
                    --o;
            }
            offs = o + 1;
        }
        if (forward)
            DeleteRange_(ci, co, item, offs);
        else
            DeleteRange_(item, offs, ci, co);
        return true;
    });
}

// ---- keys ----------------------------------------------------------------------------

void TCustomRichViewEdit::KeyDown(std::uint16_t& key, TShiftState shift)
{
    TCustomRichView::KeyDown(key, shift);
    if (key == 0)
        return;
    TRVCallScope scope(*this);
    const bool ctrl = shift.Contains(ssCtrl);
    const bool alt = shift.Contains(ssAlt);
    const bool withShift = shift.Contains(ssShift);
    switch (key) {
    case platform::VK_LEFT:
    case platform::VK_RIGHT:
    case platform::VK_UP:
    case platform::VK_DOWN:
    case platform::VK_HOME:
    case platform::VK_END:
    case platform::VK_PRIOR:
    case platform::VK_NEXT:
        MoveCaret_(key, ctrl, withShift);
        return;
    case platform::VK_BACK:
        if (alt)
            Undo();
        else
            DeleteChar_(false, ctrl);
        return;
    case platform::VK_DELETE:
        if (withShift)
            CutDef();
        else
            DeleteChar_(true, ctrl);
        return;
    case platform::VK_INSERT:
        if (ctrl)
            Copy();
        else if (withShift)
            Paste();
        return;
    case platform::VK_RETURN: {
        const int para = CurParaStyleNo();
        const bool paraRefuses =
            para < Style()->ParaStyles()->Count() &&
            Style()->ParaStyles()->Items(para)->Options().Contains(rvpaoDoNotWantReturns);
        if (withShift ? m_editorOptions.Contains(rvoDoNotWantShiftReturns)
                      : (m_editorOptions.Contains(rvoDoNotWantReturns) || paraRefuses))
            return;
        Change_(rvutInsert, [&] {
            if (SelectionExists()) {
                int s0, o0, s1, o1;
                GetSelectionBounds(s0, o0, s1, o1, true);
                DeleteRange_(s0, o0, s1, o1);
            }
            BreakParagraph_(withShift);
            return true;
        });
        return;
    }
    case platform::VK_TAB:
        if (m_editorOptions.Contains(rvoWantTabs) && !ctrl)
            InsertTextAny_(WideString(u"\t"), false, true);
        return;
    default:
        break;
    }
    if (!ctrl || alt)
        return;
    switch (key) {
    case 'C':
        Copy();
        break;
    case 'X':
        CutDef();
        break;
    case 'V':
        Paste();
        break;
    case 'Z':
        if (withShift)
            Redo();
        else
            Undo();
        break;
    case 'Y':
        Redo();
        break;
    case 'A':
        SelectAll();
        break;
    default:
        break;
    }
}

void TCustomRichViewEdit::KeyPress(char& key)
{
    TCustomRichView::KeyPress(key);
    const char16_t c = std::exchange(m_char, 0);
    if (key == 0 || c < 32 || c == 127)
        return; // the keys' own characters (Enter, Tab, Backspace, Ctrl+letters)
    InsertTextAny_(WideString(&c, 1), false, true);
}

// ---- mouse ---------------------------------------------------------------------------

void TCustomRichViewEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomRichView::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft)
        return;
    if (HandleAllocated() && platform::GetFocus() != Handle() && CanFocus())
        SetFocus();
    else if (HandleAllocated() && platform::GetFocus() != Handle())
        platform::SetFocus(Handle());
    TRVCallScope scope(*this);
    const int jump = _JumpItemAt(x, y);
    if (jump >= 0 && (!m_editorOptions.Contains(rvoCtrlJumps) || shift.Contains(ssCtrl))) {
        if (!_Formatted())
            Format();
        int id = -1;
        for (int i = 0; GetJumpPointItemNo(i) >= 0; ++i)
            if (GetJumpPointItemNo(i) == jump)
                id = i;
        if (id >= 0 && OnJump)
            OnJump(this, id);
        return;
    }
    // The second press of a double click keeps what DblClick selected.
    if (shift.Contains(ssDouble))
        return;
    int item, offs;
    _PositionAt(x, y + VScrollPos(), item, offs);
    if (item < 0)
        return;
    SetCaret_(item, offs, shift.Contains(ssShift));
    m_mouseSelecting = true;
    m_caretX = -1;
}

void TCustomRichViewEdit::MouseMove(TShiftState shift, int x, int y)
{
    TCustomRichView::MouseMove(shift, x, y);
    const int jump = _JumpItemAt(x, y);
    if (jump != m_hoverItem) {
        m_hoverItem = jump;
        SetCursor(jump >= 0 ? Style()->TextStyles()->Items(GetItemStyle(jump))->JumpCursor() : crDefault);
        if (OnItemHint && Options().Contains(rvoShowItemHints) && jump >= 0) {
            WideString hint;
            OnItemHint(this, RVData(), jump, hint);
            SetHint(AnsiString(hint));
        }
        Invalidate();
    }
    if (!m_mouseSelecting || !shift.Contains(ssLeft))
        return;
    TRVCallScope scope(*this);
    int item, offs;
    _PositionAt(x, y + VScrollPos(), item, offs);
    if (item >= 0)
        SetCaret_(item, offs, true);
}

void TCustomRichViewEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    m_mouseSelecting = false;
    TCustomRichView::MouseUp(button, shift, x, y);
}

void TCustomRichViewEdit::DblClick()
{
    TCustomRichView::DblClick();
    if (!Options().Contains(rvoDblClickSelectsWord))
        return;
    const int ci = GetCurItemNo();
    if (ci < 0 || !_Data().Items[ci].IsText())
        return;
    TRVCallScope scope(*this);
    const WideString text = GetItemTextW(ci);
    int a = GetOffsetInCurItem() - 1, b = a;
    while (a > 0 && !IsSpace(text.c_str()[a - 1]))
        --a;
    while (b < text.Length() && !IsSpace(text.c_str()[b]))
        ++b;
    SetSelectionBounds(ci, a + 1, ci, b + 1);
}

// ---- clipboard -----------------------------------------------------------------------

// ---- messages ------------------------------------------------------------------------

void TCustomRichViewEdit::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case platform::WM_GETDLGCODE:
        message.Result = platform::DLGC_WANTARROWS | platform::DLGC_WANTCHARS |
                         (m_editorOptions.Contains(rvoWantTabs) ? platform::DLGC_WANTTAB : 0);
        return;
    case platform::WM_CHAR:
        if (State().Contains(rvstIgnoreNextChar)) {
            State().Exclude(rvstIgnoreNextChar);
            message.Result = 0;
            return;
        }
        m_char = static_cast<char16_t>(message.WParam);
        break;
    case platform::WM_CUT:
        CutDef();
        return;
    case platform::WM_COPY:
        Copy();
        return;
    case platform::WM_PASTE:
        Paste();
        return;
    case platform::WM_UNDO:
        Undo();
        message.Result = 1;
        return;
    case platform::WM_CLEAR:
        DeleteSelection();
        return;
    case platform::WM_SETFOCUS:
        TCustomRichView::WndProc(message);
        UpdateCaret_();
        return;
    case platform::WM_KILLFOCUS:
        platform::DestroyCaret();
        break;
    case platform::WM_SETREDRAW:
        TCustomRichView::WndProc(message);
        UpdateCaret_();
        return;
    default:
        break;
    }
    TCustomRichView::WndProc(message);
}

} // namespace RichView
