// The placement of a window (its normal rectangle and its state) as a key keeps it.
//
// Values, all in the key the caller opened:
//
//   | value         | type      | content                            |
//   |---------------|-----------|------------------------------------|
//   | "Left"        | REG_DWORD | left edge of the normal rectangle  |
//   | "Top"         | REG_DWORD | top edge                           |
//   | "Width"       | REG_DWORD | right - left                       |
//   | "Height"      | REG_DWORD | bottom - top                       |
//   | "WindowState" | REG_SZ    | "Normal", "Maximized", "Minimized" |
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>

namespace Hivemark {

enum FormStateEnum : int
{
    fsNormal = 0,
    fsMaximized = 1,
    fsMinimized = 2,
};

// Which part of the placement is stored and restored ("WindowState" always is).
enum FormPlacementEnum : int
{
    fplPosAndSize = 0,
    fplPos = 1,
    fplSize = 2,
};

// One window. The rectangle is the window's normal (restored) one, so that a
// maximized or minimized window keeps the size it returns to.
class IRegForm : public virtual Holdwell::RefObjectBase
{
public:
    virtual void GetFormPlacement(int& left, int& top, int& right, int& bottom,
                                  FormStateEnum& state) const = 0;
    virtual void SetFormPlacement(int left, int top, int right, int bottom, FormStateEnum state) = 0;

protected:
    ~IRegForm() = default;
};

using IRegFormPtr = Holdwell::AutoPtr<IRegForm>;

} // namespace Hivemark
