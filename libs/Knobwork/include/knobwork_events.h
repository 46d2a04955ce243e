// The events of the native controls: each is a bound member function (an object and
// a member function pointer) or nothing, called with the sending control first; an
// unassigned event is skipped. Assign one with Bind:
//
//     control->OnClick = Knobwork::Bind(this, &Form::ButtonClicked);
//
// where Form::ButtonClicked is `void ButtonClicked(Knobwork::Control* sender)`.
// Also here: the special-key set of mouse and key events and the message record
// that the window procedure hands to every handler.
#pragma once

#include <platform/winuser.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Knobwork {

class Control;

// The special-key set: which modifier keys and mouse buttons are down.
using SpecialKeys = std::uint16_t;
inline constexpr SpecialKeys skAlt = 1;
inline constexpr SpecialKeys skShift = 2;
inline constexpr SpecialKeys skCtrl = 4;
inline constexpr SpecialKeys skLeft = 8;
inline constexpr SpecialKeys skMiddle = 16;
inline constexpr SpecialKeys skRight = 32;
inline constexpr SpecialKeys skDouble = 64;

// The key flags of a mouse message (MK_...) as a special-key set.
SpecialKeys WParamToSpecialKey(platform::WPARAM wParam);

// One message on its way through a control. A handler that has fully handled it sets
// Result and clears CallDefault; otherwise the class's own procedure runs after it.
struct WinMessage
{
    platform::HWND Wnd = nullptr;
    UINT Msg = 0;
    platform::WPARAM WParam = 0;
    platform::LPARAM LParam = 0;
    platform::LRESULT Result = 0;
    bool CallDefault = true;
};

// An object with one of its member functions, as Bind makes it; converts to the event
// of the same arguments.
template <class C, class... A>
struct BoundMethod
{
    C* Object;
    void (C::*Method)(Control*, A...);
};

template <class C, class... A>
BoundMethod<C, A...> Bind(C* object, void (C::*method)(Control*, A...))
{
    return BoundMethod<C, A...>{object, method};
}

template <class... A>
class Event
{
public:
    Event() = default;
    Event(std::nullptr_t) {}
    template <class C>
    Event(const BoundMethod<C, A...>& bound)
    {
        using Method = void (C::*)(Control*, A...);
        static_assert(sizeof(Method) <= sizeof(m_Method), "member function pointer too large");
        if (bound.Object == nullptr || bound.Method == nullptr)
            return;
        std::memcpy(m_Method, &bound.Method, sizeof(Method));
        m_pObject = bound.Object;
        m_pThunk = [](void* object, const unsigned char* stored, Control* sender, A... args) {
            Method method;
            std::memcpy(&method, stored, sizeof(Method));
            (static_cast<C*>(object)->*method)(sender, static_cast<A>(args)...);
        };
    }

    bool IsAssigned() const { return m_pThunk != nullptr; }
    explicit operator bool() const { return IsAssigned(); }
    void Clear() { *this = Event(); }

    // Calls the bound function; nothing when unassigned.
    void operator()(Control* sender, A... args) const
    {
        if (m_pThunk)
            m_pThunk(m_pObject, m_Method, sender, static_cast<A>(args)...);
    }

private:
    void* m_pObject = nullptr;
    void (*m_pThunk)(void*, const unsigned char*, Control*, A...) = nullptr;
    alignas(void*) unsigned char m_Method[2 * sizeof(void*)] = {};
};

using NotifyEvent = Event<>;
using CanResizeEvent = Event<int&, int&, bool&>;                         // width, height, allow
using ContextMenuEvent = Event<platform::WPARAM&, platform::LPARAM&>;    // of WM_CONTEXTMENU
using GetAutoSizeEvent = Event<bool&>;                                   // auto size (false on entry)
using KeyEvent = Event<unsigned&, SpecialKeys>;                          // virtual key, special keys
using FocusEvent = Event<platform::HWND>;                                // the window on the other side
using MouseEvent = Event<SpecialKeys, int, int>;                         // special keys, x, y

} // namespace Knobwork
