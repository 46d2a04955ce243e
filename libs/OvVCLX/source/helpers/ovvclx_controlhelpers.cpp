#include "ovvclx_controlhelpers.h"

#include <Faulter_Errors.h>

#include <platform/vcl/vcl_extctrls.h>
#include <platform/vcl/vcl_forms.h>
#include <platform/vcl/vcl_screen.h>
#include <platform/winuser.h>

#include <algorithm>
#include <vector>

namespace orvBasePkg {

namespace {

using Vcl::TShiftStateFlag;

struct ShiftMasks
{
    TShiftStateFlag flag;
    std::uint16_t specialKey;
    unsigned int mouseKeys; // 0: none
};

constexpr ShiftMasks kShiftMasks[] = {
    {Vcl::ssAlt, Knobwork::skAlt, 0},
    {Vcl::ssShift, Knobwork::skShift, platform::MK_SHIFT},
    {Vcl::ssCtrl, Knobwork::skCtrl, platform::MK_CONTROL},
    {Vcl::ssLeft, Knobwork::skLeft, platform::MK_LBUTTON},
    {Vcl::ssMiddle, Knobwork::skMiddle, platform::MK_MBUTTON},
    {Vcl::ssRight, Knobwork::skRight, platform::MK_RBUTTON},
    {Vcl::ssDouble, Knobwork::skDouble, 0},
};

constexpr Vcl::TFontStyle kStyles[] = {Vcl::fsBold, Vcl::fsItalic, Vcl::fsUnderline, Vcl::fsStrikeOut};

// The control is the tab stop itself or one of its parents.
bool LiesInside(Vcl::TControl* stop, Vcl::TWinControl* control)
{
    for (Vcl::TControl* c = stop; c; c = c->Parent())
        if (c == control)
            return true;
    return false;
}

void PostFocus(Vcl::TCustomForm* form, Vcl::TWinControl* stop)
{
    platform::PostMessageW(form->Handle(), platform::WM_NEXTDLGCTL,
                           reinterpret_cast<platform::WPARAM>(stop->Handle()), 1);
}

} // namespace

bool FindControlOfFocusWindow(platform::HWND window, Vcl::TWinControl*& control)
{
    for (platform::HWND w = window; w; w = platform::GetParent(w)) {
        if (Vcl::TWinControl* found = Vcl::FindControl(w)) {
            control = found;
            return true;
        }
    }
    control = nullptr;
    return false;
}

bool FindActiveControl(Vcl::TWinControl*& control)
{
    control = Vcl::Screen->ActiveControl();
    return control != nullptr;
}

ScreenCursor::ScreenCursor(Vcl::TCursor cursor) : m_kept(Vcl::Screen->Cursor())
{
    Vcl::Screen->SetCursor(cursor);
}

ScreenCursor::~ScreenCursor()
{
    Vcl::Screen->SetCursor(m_kept);
}

void PostFocusToControl(Vcl::TWinControl* control)
{
    FAULTER_ASSERT(control != NULL, "ovvclx_controlhelpers", __LINE__);
    if (Vcl::TCustomForm* form = Vcl::GetParentForm(control))
        PostFocus(form, control);
}

Vcl::TWinControl* FindNextTabStop(Vcl::TWinControl* form, Vcl::TWinControl* current, bool forward)
{
    std::vector<Vcl::TWinControl*> list;
    form->GetTabOrderList(list);
    if (list.empty())
        return nullptr;
    const int count = int(list.size());
    const auto at = std::find(list.begin(), list.end(), current);
    const int start = at != list.end() ? int(at - list.begin()) : (forward ? count - 1 : 0);
    int i = start;
    do {
        i = forward ? (i + 1) % count : (i + count - 1) % count;
        Vcl::TWinControl* candidate = list[std::size_t(i)];
        if (candidate->CanFocus() && candidate->TabStop())
            return candidate;
    } while (i != start);
    return nullptr;
}

void PostFocusToNextControl(Vcl::TWinControl* control, bool forward, bool intoControl)
{
    Vcl::TCustomForm* form = Vcl::GetParentForm(control);
    if (!form)
        return;
    Vcl::TWinControl* stop = FindNextTabStop(form, control, forward);
    if (!stop)
        return;
    if (intoControl) {
        if (stop != control)
            PostFocus(form, stop);
        return;
    }
    Vcl::TWinControl* const first = stop;
    while (stop && LiesInside(stop, control)) {
        stop = FindNextTabStop(form, stop, forward);
        if (stop == first)
            break;
    }
    if (!stop || stop == control || LiesInside(stop, control))
        return;
    PostFocus(form, stop);
}

Vcl::TShiftState SpecialKeyToShiftState(std::uint16_t keys)
{
    Vcl::TShiftState state;
    for (const ShiftMasks& m : kShiftMasks)
        if ((keys & 0xFF & m.specialKey) != 0)
            state.Include(m.flag);
    return state;
}

std::uint16_t ShiftStateToSpecialKey(Vcl::TShiftState state)
{
    std::uint16_t keys = 0;
    for (const ShiftMasks& m : kShiftMasks)
        if (state.Contains(m.flag))
            keys |= m.specialKey;
    return keys;
}

Vcl::TShiftState KeyStateMasksForMouseMessagesToShiftState(unsigned int keys)
{
    Vcl::TShiftState state;
    for (const ShiftMasks& m : kShiftMasks)
        if ((keys & 0xFF & m.mouseKeys) != 0)
            state.Include(m.flag);
    return state;
}

unsigned int ShiftStateToKeyStateMasksForMouseMessages(Vcl::TShiftState state)
{
    unsigned int keys = 0;
    for (const ShiftMasks& m : kShiftMasks)
        if (state.Contains(m.flag))
            keys |= m.mouseKeys;
    return keys;
}

bool FontAttributeToFontStyle(Knobwork::FontAttributeEnum attribute, Vcl::TFontStyle& style)
{
    if (attribute < Knobwork::fntBold || attribute > Knobwork::fntStrikeOut)
        return false;
    style = kStyles[attribute];
    return true;
}

Knobwork::FontAttributeEnum FontStyleToFontAttribute(Vcl::TFontStyle style)
{
    return static_cast<Knobwork::FontAttributeEnum>(static_cast<int>(style));
}

Knobwork::FontAttributeSet FontStylesToFontAttributes(const Vcl::TFontStyles& styles)
{
    Knobwork::FontAttributeSet attributes;
    for (Vcl::TFontStyle style : kStyles)
        if (styles.Contains(style))
            attributes.Add(FontStyleToFontAttribute(style));
    return attributes;
}

bool FindSplitterDependentControl(Vcl::TControl* splitter, Vcl::TControl*& control)
{
    // Stored layouts were found with the right and bottom edges counted inside.
    control = Vcl::SplitterDependentControl(splitter, true);
    return control != nullptr;
}

Textura::StringT<char16_t> GetNestedComponentName(Vcl::TComponent* root, Vcl::TComponent* component)
{
    Textura::StringT<char16_t> name;
    for (Vcl::TComponent* c = component; c && c != root; c = c->Owner()) {
        // Component names are ASCII identifiers.
        Textura::StringT<char16_t> own(c->Name().c_str() ? c->Name().c_str() : "");
        if (!name.IsEmpty())
            own += u"->";
        own += name;
        name = own;
    }
    return name;
}

} // namespace orvBasePkg
