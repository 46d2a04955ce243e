#include "knobwork_memo.h"

#include <Faulter_Errors.h>
#include <Paneler_GraphicalObject.h>

#include <platform/gdi.h>
#include <platform/syserror.h>

namespace Knobwork {

namespace {

constexpr const char* kModule = "source\\knobwork_memo";
constexpr int kFontAssertLine = 111;

} // namespace

Memo::Memo()
{
    SetBounds(0, 0, 145, 120);
    SetWindowStyle(platform::WS_CHILD | platform::WS_TABSTOP | platform::ES_AUTOVSCROLL |
                   platform::ES_MULTILINE);
}

Memo::~Memo() = default;

HRESULT Memo::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<Memo>(iid, this, object))
        return S_OK;
    return EditBase::QueryInterface_(iid, object);
}

int Memo::GetLineCount() const
{
    return int(SendMessageA(platform::EM_GETLINECOUNT, 0, 0));
}

void Memo::_SetWordWrap(bool wrap)
{
    if (m_bWordWrap == wrap)
        return;
    m_bWordWrap = wrap;
    SetWordWrapToControl(wrap);
}

void Memo::_SetInplaceEdit(bool inplace)
{
    if (m_bInplaceEdit == inplace)
        return;
    m_bInplaceEdit = inplace;
    Invalidate(true);
}

void Memo::SetWordWrapToControl(bool wrap)
{
    if (wrap)
        RemoveWindowStyle(platform::ES_AUTOHSCROLL);
    else
        AddWindowStyle(platform::ES_AUTOHSCROLL);
}

bool Memo::ContentHorzOverflow(ShowScrollBarEnum showScrollBar, int contentWidth, int clientWidth)
{
    // Wrapped text never runs past the right edge.
    if (showScrollBar == ssbAuto && m_bWordWrap)
        return false;
    return EditBase::ContentHorzOverflow(showScrollBar, contentWidth, clientWidth);
}

bool Memo::ContentVertOverflow(ShowScrollBarEnum showScrollBar, int contentHeight, int clientHeight)
{
    // One line cannot be scrolled, however high it is.
    if (showScrollBar == ssbAuto && GetLineCount() < 2)
        return false;
    return EditBase::ContentVertOverflow(showScrollBar, contentHeight, clientHeight);
}

void Memo::DrawTextA(Paneler::Canvas& canvas, const char16_t* text, int length, Paneler::Rect& rect,
                     bool calcRect) const
{
    if (text == nullptr || *text == u'\0' || length == 0) {
        // An empty memo measures one line.
        if (!calcRect)
            return;
        text = u"W";
        length = 1;
    }
    UINT flags = platform::DT_NOPREFIX | platform::DT_EXPANDTABS;
    if (m_bInplaceEdit)
        flags |= platform::DT_WORD_ELLIPSIS;
    if (m_bWordWrap)
        flags |= platform::DT_WORDBREAK;
    if (calcRect)
        flags |= platform::DT_CALCRECT;
    const Holdwell::RefPtr<Paneler::Font> pFont = GetFont();
    if (pFont.IsNull())
        Faulter::ThrowAssertException("!pFont.IsEmpty()", kModule, kFontAssertLine);
    Paneler::SelectGraphicalObject select(canvas, *pFont);
    if (platform::DrawTextExW(canvas.GetHandle(), text, length, &rect, flags, nullptr) == 0)
        Faulter::CheckSysError(platform::GetLastError());
}

void Memo::RestoreControlState()
{
    EditBase::RestoreControlState();
    SendMessageA(platform::EM_SCROLLCARET, 0, 0);
}

} // namespace Knobwork
