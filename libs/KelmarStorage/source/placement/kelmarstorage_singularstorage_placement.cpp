// The placement of forms and controls kept as ordinary settings of a singular
// storage's block.
#include <kelmarstorage_singularstorage.h>

#include "singular/kelmarstorage_storagelock.h"

#include <Faulter_Errors.h>
#include <Textura_Compare.h>

namespace KelmarStorage {

namespace {

// Stores the bounds and window state of forms, and the bounds and visibility of controls, as
// ordinary settings of the block at a path. Edges are converted to left, top, width and height on
// the way in and back to edges on the way out. When loading, a missing number falls back to the
// current value of the form or control, so a partly filled block still gives a full placement.
// Each load or store holds the storage's lock from its first setting to its last.
constexpr const char* kFile = "source\\kelmarstorage_singularstorage";

using String = SingularStorage::String;

// Names under which the values stand in stored documents: after a rename, settings already saved
// would no longer be found. Forms and controls share the first four, so each needs a path of its
// own.
const String kLeft(u"Left");
const String kTop(u"Top");
const String kWidth(u"Width");
const String kHeight(u"Height");
const String kWindowState(u"WindowState");
const String kVisible(u"Visible");

// Folds only the stored text, so the literal passed in must already be lower case. "MAXIMIZED" and
// "Maximized" both match u"maximized".
bool IsText(const String& text, const char16_t* lowerCase)
{
    const String folded = text.LowerCase();
    const String expected(lowerCase);
    return Textura::StrCompareBinary(folded.c_str(), folded.Length(), expected.c_str(), expected.Length()) ==
           0;
}

// Any text but these two (also "Normal" and none) is the normal state.
int StateOfText(const String& text)
{
    if (IsText(text, u"maximized"))
        return fsMaximized;
    if (IsText(text, u"minimized"))
        return fsMinimized;
    return fsNormal;
}

// The counterpart of StateOfText. A state that is neither maximized nor minimized is written as
// "Normal".
String TextOfState(int state)
{
    switch (state) {
    case fsMaximized:
        return String(u"Maximized");
    case fsMinimized:
        return String(u"Minimized");
    default:
        return String(u"Normal");
    }
}

bool WithPosition(FormPlacementEnum what)
{
    return what == fpPositionAndSize || what == fpPositionOnly;
}

bool WithSize(FormPlacementEnum what)
{
    return what == fpPositionAndSize || what == fpSizeOnly;
}

void CheckForm(const FormPtr& form)
{
    if (form.IsNull())
        Faulter::ThrowAssertException("!pForm.IsEmpty()", kFile, __LINE__);
}

} // namespace

void IForm::GetFormPlacement(FormPlacementProperties& properties) const
{
    int left = 0, top = 0, right = 0, bottom = 0, state = 0;
    GetFormPlacement(left, top, right, bottom, state);
    properties = FormPlacementProperties(left, top, right, bottom, static_cast<FormStateEnum>(state));
}

void IForm::SetFormPlacement(const FormPlacementProperties& properties)
{
    SetFormPlacement(properties.left, properties.top, properties.right, properties.bottom, properties.state);
}

bool SingularStorage::LoadFormPlacement_(const String& path, const FormPtr& form, FormPlacementEnum what)
{
    CheckForm(form);
    KELMARSTORAGE_LOCK();
    BlockPtrC block;
    // No block means nothing was stored at the path: the form is left alone, and false lets the
    // caller try another storage.
    if (!FindBlockByPath(path, block, BlockPtrC()))
        return false;
    FormPlacementProperties current;
    form->GetFormPlacement(current);
    // The current edges serve when the position is not wanted or not stored.
    int left = current.left;
    int top = current.top;
    if (WithPosition(what)) {
        GetProperty(path, kLeft, left, current.left);
        GetProperty(path, kTop, top, current.top);
    }
    // With current edges 100 and 500 the width is 400. A stored Left of 50 and Width of 300 give a
    // right edge of 350; if only the size is wanted, left stays 100 and right becomes 400.
    int width = current.right - current.left;
    int height = current.bottom - current.top;
    if (WithSize(what)) {
        // The same variable can be output and default because the default is passed by value.
        GetProperty(path, kWidth, width, width);
        GetProperty(path, kHeight, height, height);
    }
    String stateText;
    // The state is read whatever parts are wanted. A missing text yields the normal state, not the
    // form's current one.
    GetProperty(path, kWindowState, stateText, String());
    const FormPlacementProperties loaded(left, top, left + width, top + height,
                                         static_cast<FormStateEnum>(StateOfText(stateText)));
    // An unchanged placement is not set again. The result is still true, since it reports that the
    // block was found.
    if (!loaded.IsEqual(current))
        form->SetFormPlacement(loaded);
    return true;
}

void SingularStorage::StoreFormPlacement_(const String& path, const FormPtr& form, FormPlacementEnum what,
                                          bool save)
{
    CheckForm(form);
    KELMARSTORAGE_LOCK();
    int left = 0, top = 0, right = 0, bottom = 0, state = 0;
    form->GetFormPlacement(left, top, right, bottom, state);
    if (WithPosition(what)) {
        SetProperty(path, kLeft, left);
        SetProperty(path, kTop, top);
    } else {
        // Values left from an earlier store are removed, so a later load keeps the form's own
        // position instead of an outdated one.
        DeleteProperty(path, kLeft);
        DeleteProperty(path, kTop);
    }
    if (WithSize(what)) {
        SetProperty(path, kWidth, right - left);
        SetProperty(path, kHeight, bottom - top);
    } else {
        DeleteProperty(path, kWidth);
        DeleteProperty(path, kHeight);
    }
    SetProperty(path, kWindowState, TextOfState(state));
    // Writes the client's user ID into the document, replacing the ID it had. This must precede
    // the save below, or the saved document would lack it.
    LinkToCurrentUser();
    // Without this flag the changes wait in the document for a later Save.
    if (save)
        Save(Markwell::XMLUTF16);
}

void SingularStorage::LoadControlPlacement_(const String& path, const ControlPtr& control,
                                            bool withVisibility)
{
    if (control.IsNull() || control->IsEmpty())
        return;
    KELMARSTORAGE_LOCK();
    int left = 0, top = 0, right = 0, bottom = 0;
    control->GetControlPlacement(left, top, right, bottom);
    int width = right - left;
    int height = bottom - top;
    // There is no test for the block: at an unknown path these reads all give the current values,
    // and the control is set to the placement it already has.
    GetProperty(path, kLeft, left, left);
    GetProperty(path, kTop, top, top);
    GetProperty(path, kWidth, width, width);
    GetProperty(path, kHeight, height, height);
    control->SetControlPlacement(left, top, left + width, top + height);
    if (withVisibility) {
        bool visible = false;
        // The control's present visibility is the default, so a missing setting does not change
        // it.
        GetProperty(path, kVisible, visible, control->GetVisible());
        control->SetVisible(visible);
    }
}

void SingularStorage::StoreControlPlacement_(const String& path, const ControlPtr& control)
{
    if (control.IsNull() || control->IsEmpty())
        return;
    KELMARSTORAGE_LOCK();
    int left = 0, top = 0, right = 0, bottom = 0;
    control->GetControlPlacement(left, top, right, bottom);
    const bool visible = control->GetVisible();
    SetProperty(path, kLeft, left);
    SetProperty(path, kTop, top);
    SetProperty(path, kWidth, right - left);
    SetProperty(path, kHeight, bottom - top);
    // Visibility is stored every time; the reader decides through withVisibility whether to use
    // it. Unlike the storing of a form, this neither links the user nor saves.
    SetProperty(path, kVisible, visible);
}

} // namespace KelmarStorage
