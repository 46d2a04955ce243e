// What a settings storage knows of forms and controls: the interfaces through which
// it reads and applies their placement, and the placement of a form as one value.
//
// Stored settings of a placement, all in the block of the storage path:
//
//   | name          | value                                     | of            |
//   |---------------|-------------------------------------------|---------------|
//   | "Left", "Top" | the position, as integer text             | forms, controls |
//   | "Width", "Height" | the size (right - left, bottom - top) | forms, controls |
//   | "WindowState" | "Normal", "Maximized" or "Minimized"      | forms         |
//   | "Visible"     | a truth value as text                     | controls      |
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>

#include <cstdint>

namespace KelmarStorage {

// What part of a form's placement is loaded or stored.
enum FormPlacementEnum
{
    fpPositionAndSize = 0,
    fpPositionOnly = 1,
    fpSizeOnly = 2,
};

enum FormStateEnum
{
    fsNormal = 0,
    fsMaximized = 1,
    fsMinimized = 2,
};

struct FormPlacementProperties
{
    FormPlacementProperties() = default;
    FormPlacementProperties(int left_, int top_, int right_, int bottom_, FormStateEnum state_)
        : left(left_), top(top_), right(right_), bottom(bottom_), state(state_)
    {}

    bool IsEqual(const FormPlacementProperties& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom &&
               state == other.state;
    }

    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    FormStateEnum state = fsNormal;
};

// A form whose placement is kept; the script controls implement it.
class IForm : public virtual Holdwell::RefObjectBase
{
public:
    virtual ~IForm() = default;

    // The form's rectangle and window state (a FormStateEnum value).
    virtual void GetFormPlacement(int& left, int& top, int& right, int& bottom, int& state) const = 0;
    virtual Textura::StringT<char16_t> GetStoragePath() const = 0;
    virtual void SetFormPlacement(int left, int top, int right, int bottom, int state) = 0;

    void GetFormPlacement(FormPlacementProperties& properties) const;
    void SetFormPlacement(const FormPlacementProperties& properties);
};

// A control whose placement is kept; the script controls implement it.
class IControl : public virtual Holdwell::RefObjectBase
{
public:
    virtual ~IControl() = default;

    virtual void GetControlPlacement(int& left, int& top, int& right, int& bottom) const = 0;
    virtual Textura::StringT<char16_t> GetStoragePath() const = 0;
    virtual bool GetVisible() const = 0;
    // True when the object stands for no control: the storage then leaves it alone.
    virtual bool IsEmpty() const = 0;
    virtual void SetControlPlacement(int left, int top, int right, int bottom) = 0;
    virtual void SetVisible(bool visible) = 0;
};

using FormPtr = Holdwell::AutoPtr<IForm>;
using ControlPtr = Holdwell::AutoPtr<IControl>;

} // namespace KelmarStorage
