// Free functions the controls of the packages share: finding the control with the
// focus, moving the focus by a posted message (so that the move happens after the
// message being handled), converting between the class library's shift state and the
// native controls' special keys and the mouse messages' key flags, converting font
// styles to the native rich text's attributes, and naming a component by its owners.
//
// Main thread only.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Textura_String.h>
#include <knobwork_richtext.h>

#include <platform/vcl/vcl_controls.h>
#include <platform/vcl/vcl_graphicsobjects.h>

#include <cstdint>

namespace orvBasePkg {

// The control that has the focus: the screen's active control. The screen is made on
// first use, so the walk below is what a caller without the class library's screen
// would take. False when there is none.
bool FindActiveControl(Vcl::TWinControl*& control);
// The first window of `window` and its parents (GetFocus for the focus window) that
// belongs to a class-library control; false, and null, when none does.
bool FindControlOfFocusWindow(platform::HWND window, Vcl::TWinControl*& control);

// Posts WM_NEXTDLGCTL (the control's window, lParam 1) to the window of the control's
// parent form; nothing for a control on no form. A null control is an assertion.
void PostFocusToControl(Vcl::TWinControl* control);
// Posts the focus to the next (`forward`) or previous tab stop of the control's form.
// With `intoControl` false the tab stops inside `control` are passed over, so that
// the focus leaves a composite control; nothing is posted when no tab stop is left.
void PostFocusToNextControl(Vcl::TWinControl* control, bool forward, bool intoControl);
// The tab stop after `current` on `form` in the direction: the tab-order list from
// the index of `current` (when it is not there, from the last going forward, from
// 0 going backward), wrapping, the start tried last; null when none can take the
// focus.
Vcl::TWinControl* FindNextTabStop(Vcl::TWinControl* form, Vcl::TWinControl* current, bool forward);

// Only the low eight bits of `keys` are read.
Vcl::TShiftState SpecialKeyToShiftState(std::uint16_t keys);
std::uint16_t ShiftStateToSpecialKey(Vcl::TShiftState state);
// Alt and Double have no mouse-message flag: they are dropped both ways.
Vcl::TShiftState KeyStateMasksForMouseMessagesToShiftState(unsigned int keys);
unsigned int ShiftStateToKeyStateMasksForMouseMessages(Vcl::TShiftState state);

// Attributes 0 to 3 (bold, italic, underline, strike-out) give the style of the same
// ordinal; any other (the link attribute) answers false and leaves `style`.
bool FontAttributeToFontStyle(Knobwork::FontAttributeEnum attribute, Vcl::TFontStyle& style);
Knobwork::FontAttributeEnum FontStyleToFontAttribute(Vcl::TFontStyle style);
Knobwork::FontAttributeSet FontStylesToFontAttributes(const Vcl::TFontStyles& styles);

// The control a splitter resizes: the first visible, enabled sibling (in the
// parent's control order) whose bounds, edges included, hold the point one pixel
// beyond the splitter's side of its alignment (left of alLeft, above alTop, at the
// right or bottom edge of alRight and alBottom). A sibling of zero width or height is
// widened by a pixel first, towards the left or top when it is aligned alLeft or
// alTop, else the other way. False, and null, for any other alignment or when no
// sibling holds the point. Any control aligned to a side may be the splitter.
bool FindSplitterDependentControl(Vcl::TControl* splitter, Vcl::TControl*& control);

// Shows a cursor for the length of a scope: keeps the screen's cursor, sets the given
// one, and sets the kept one again when the scope ends, a failure passing included.
// Long operations show the hourglass (crHourGlass) with it.
class ScreenCursor
{
public:
    explicit ScreenCursor(Vcl::TCursor cursor);
    ~ScreenCursor();
    ScreenCursor(const ScreenCursor&) = delete;
    ScreenCursor& operator=(const ScreenCursor&) = delete;

private:
    Vcl::TCursor m_kept;
};

// The names along the owner chain from below `root` down to `component`, joined by
// "->" ("Frame1->edtName"); empty for `root` itself or null.
Textura::StringT<char16_t> GetNestedComponentName(Vcl::TComponent* root, Vcl::TComponent* component);

// The interface I of the control, asked through its object's IUnknown (so that a
// control of any package may answer it); empty when the control does not.
template <class I>
Holdwell::CoPtr<I> ControlInterface(Vcl::TControl* control)
{
    Holdwell::CoPtr<I> found;
    void* unknown = nullptr;
    if (!control->GetInterface(IID_IUnknown, &unknown) || !unknown)
        return found;
    const Holdwell::CoPtr<IUnknown> identity(static_cast<IUnknown*>(unknown));
    Holdwell::TryQueryInterface(found, identity);
    return found;
}

// The interface I of the outermost of the control and its parents that answers it,
// so that a control hosting an inner one decides for it; empty when none does.
template <class I>
Holdwell::CoPtr<I> OutermostControlInterface(Vcl::TWinControl* control)
{
    Holdwell::CoPtr<I> found;
    for (; control; control = control->Parent())
        if (auto answer = ControlInterface<I>(control))
            found = answer;
    return found;
}

} // namespace orvBasePkg
