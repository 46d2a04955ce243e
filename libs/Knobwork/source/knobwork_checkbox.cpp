#include "knobwork_checkbox.h"

#include <Faulter_Errors.h>

#include <platform/gdi.h>

#include <algorithm>

namespace Knobwork {

namespace {

constexpr const char* kModule = "source\\knobwork_checkbox";
constexpr unsigned kStyle = platform::WS_CHILD | platform::BS_VCENTER | platform::BS_3STATE; // 0x40000c05
constexpr int kLeastWidth = 32;
constexpr int kLeastHeight = 16;

} // namespace

CheckBox::CheckBox()
{
    SetBounds(0, 0, 145, 32);
    SetWindowStyle(kStyle);
    SetShowBorder(false);
}

CheckBox::~CheckBox() = default;

HRESULT CheckBox::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<CheckBox>(iid, this, object))
        return S_OK;
    return Control::QueryInterface_(iid, object);
}

bool CheckBox::CanResize(int& width, int& height)
{
    int leastWidth = kLeastWidth;
    int leastHeight = std::max(GetFontHeight(), kLeastHeight);
    if (GetShowBorder()) {
        leastWidth += 2 * platform::GetSystemMetrics(platform::SM_CXEDGE);
        leastHeight += 2 * platform::GetSystemMetrics(platform::SM_CYEDGE);
    }
    width = std::max(width, leastWidth);
    height = GetAutoSize() ? leastHeight : std::max(height, leastHeight);
    return Control::CanResize(width, height);
}

void CheckBox::RestoreControlState()
{
    Control::RestoreControlState();
    SetStateToControl(m_State);
}

void CheckBox::_SetState(StateEnum state)
{
    if (state == m_State)
        return;
    m_State = state;
    SetStateToControl(state);
    DoChanged();
}

void CheckBox::Toggle()
{
    _SetState(m_State == stUnchecked ? stChecked : stUnchecked);
}

void CheckBox::_SetAllowGrayed(bool allow)
{
    if (allow == m_bAllowGrayed)
        return;
    m_bAllowGrayed = allow;
    if (!allow && m_State == stGrayed)
        _SetState(stUnchecked);
}

void CheckBox::_SetReadOnly(bool readOnly)
{
    if (readOnly == m_bReadOnly)
        return;
    m_bReadOnly = readOnly;
    SetEnabled(!readOnly);
    Invalidate(true);
}

void CheckBox::_SetAlignment(AlignmentEnum alignment)
{
    if (alignment == m_Alignment)
        return;
    m_Alignment = alignment;
    SetAlignmentToControl(alignment);
}

void CheckBox::SetAlignmentToControl(AlignmentEnum alignment)
{
    switch (alignment) {
    case taLeftText:
        SetWindowStyle(GetWindowStyle() | platform::BS_LEFTTEXT);
        break;
    case taRightText:
        SetWindowStyle(GetWindowStyle() & ~platform::BS_LEFTTEXT);
        break;
    default:
        Faulter::ThrowAssertException("alignment == taRightText", kModule, 158);
    }
}

void CheckBox::SetStateToControl(StateEnum state)
{
    platform::WPARAM check = platform::BST_UNCHECKED;
    switch (state) {
    case stUnchecked:
        check = platform::BST_UNCHECKED;
        break;
    case stChecked:
        check = platform::BST_CHECKED;
        break;
    case stGrayed:
        check = platform::BST_INDETERMINATE;
        break;
    default:
        Faulter::ThrowAssertException("state == stGrayed", kModule, 174);
    }
    if (HandleAllocated())
        SendMessageA(platform::BM_SETCHECK, check, 0);
}

} // namespace Knobwork
