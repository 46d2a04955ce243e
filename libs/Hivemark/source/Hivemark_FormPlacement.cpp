// RegKey: storing and restoring the placement of a window.
#include "Hivemark_RegKey.h"
#include "Hivemark_ValueForms.h"

namespace Hivemark {

using StringW = Textura::StringT<char16_t>;

namespace {

const char16_t kLeft[] = u"Left";
const char16_t kTop[] = u"Top";
const char16_t kWidth[] = u"Width";
const char16_t kHeight[] = u"Height";
const char16_t kWindowState[] = u"WindowState";

// Window coordinates come from the registry as they were stored; sums wrap instead
// of overflowing.
int Plus(int a, int b)
{
    // Unsigned arithmetic is defined modulo 2^32, so 2147483647 plus 1 gives -2147483648 here,
    // where a signed sum would be undefined behaviour.
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}

int Minus(int a, int b)
{
    return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b));
}

bool StoresPosition(FormPlacementEnum which)
{
    return which == fplPosAndSize || which == fplPos;
}

bool StoresSize(FormPlacementEnum which)
{
    return which == fplPosAndSize || which == fplSize;
}

} // namespace

// The right and bottom edges are turned into a width and a height, so that a stored position can
// later be combined with another size. A state other than maximized or minimized is written as
// "Normal". Parts that `which` leaves out keep whatever values the key already holds.
void RegKey::StoreFormPlacement(IRegFormPtr form, FormPlacementEnum which) const
{
    int left = 0, top = 0, right = 0, bottom = 0;
    FormStateEnum state = fsNormal;
    form->GetFormPlacement(left, top, right, bottom, state);
    const char16_t* stateText = state == fsMaximized   ? u"Maximized"
                                : state == fsMinimized ? u"Minimized"
                                                       : u"Normal";
    if (StoresPosition(which)) {
        SetValue(kLeft, left);
        SetValue(kTop, top);
    }
    if (StoresSize(which)) {
        SetValue(kWidth, Minus(right, left));
        SetValue(kHeight, Minus(bottom, top));
    }
    SetValue(kWindowState, StringW(stateText));
}

// The window's current rectangle is read first and supplies the default for each missing value, so
// an empty key leaves the rectangle as it is.
void RegKey::LoadFormPlacement(IRegFormPtr form, FormPlacementEnum which) const
{
    int left0 = 0, top0 = 0, right0 = 0, bottom0 = 0;
    FormStateEnum state0 = fsNormal;
    form->GetFormPlacement(left0, top0, right0, bottom0, state0);
    int left = left0, top = top0;
    if (StoresPosition(which)) {
        GetValue(kLeft, left, left0);
        GetValue(kTop, top, top0);
    }
    // Without a stored size the window moves and keeps its extent: edges 10 and 110 with a stored
    // "Left" of 50 give 50 and 150.
    int right = Plus(left, Minus(right0, left0));
    int bottom = Plus(top, Minus(bottom0, top0));
    if (StoresSize(which)) {
        int width = 0, height = 0;
        GetValue(kWidth, width, Minus(right0, left0));
        GetValue(kHeight, height, Minus(bottom0, top0));
        right = Plus(left, width);
        bottom = Plus(top, height);
    }
    StringW stateText;
    // The default here is the empty text, not the current state, so a missing "WindowState" gives
    // fsNormal even for a maximized window.
    GetValue(kWindowState, stateText, StringW());
    FormStateEnum state = fsNormal;
    if (Private::SameNameIC(stateText, u"Maximized"))
        state = fsMaximized;
    else if (Private::SameNameIC(stateText, u"Minimized"))
        state = fsMinimized;
    // The window is touched only when something differs.
    if (left != left0 || top != top0 || right != right0 || bottom != bottom0 || state != state0)
        form->SetFormPlacement(left, top, right, bottom, state);
}

// The form is not consulted: all five values go, whichever parts were stored.
void RegKey::DeleteFormPlacement(IRegFormPtr) const
{
    for (const char16_t* name : {kLeft, kTop, kWidth, kHeight, kWindowState})
        DeleteValue(name);
}

} // namespace Hivemark
