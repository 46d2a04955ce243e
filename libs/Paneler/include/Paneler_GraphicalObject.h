// GraphicalObject: a reference-counted owner of one GDI object handle that knows
// whether it deletes the handle when it gives it up (emDelete) or only borrows it
// (emNone, for stock objects and handles that belong to someone else).
//
// A new object has the count 1; a Holdwell::RefPtr made from it without adding a
// reference takes over that first one. AddRef and Release are interlocked, so an
// object may be shared between threads; the handle and every other operation are
// not guarded, and GDI objects are used on the thread that draws with them.
#pragma once

#include <platform/gdi.h>

#include <atomic>

namespace Paneler {

class Canvas;

class GraphicalObject
{
public:
    enum EnumEmptyMethod : int
    {
        emNone = 0,
        emDelete = 1,
    };

    GraphicalObject() = default;
    virtual ~GraphicalObject();
    GraphicalObject(const GraphicalObject&) = delete;
    GraphicalObject& operator=(const GraphicalObject&) = delete;

    int AddRef() { return ++m_nRefCount; }
    // At 0 the count is set to 0xFFFF while the object destroys itself, so that a
    // reference taken and dropped during destruction cannot destroy it twice.
    int Release();

    // Attaching the handle already held changes nothing, not even the method;
    // another one empties the object first.
    void AttachHandle(platform::HGDIOBJ handle, EnumEmptyMethod method);
    void SetHandle(platform::HGDIOBJ handle) { AttachHandle(handle, emNone); }
    // Gives the handle to the caller, who now owns it.
    platform::HGDIOBJ DetachHandle();
    // Deletes an owned handle (the result is not looked at); clears handle and method.
    void Empty();
    bool IsEmpty() const { return m_Handle == nullptr; }
    platform::HGDIOBJ GetHandle() const { return m_Handle; }
    EnumEmptyMethod GetEmptyMethod() const { return m_EmptyMethod; }

protected:
    // What every Create... does with the handle the system made (null when it failed).
    void Own_(platform::HGDIOBJ handle) { AttachHandle(handle, handle ? emDelete : emNone); }

private:
    std::atomic<int> m_nRefCount{1};
    platform::HGDIOBJ m_Handle = nullptr;
    EnumEmptyMethod m_EmptyMethod = emNone;
};

// Selects an object into a canvas's device context for the scope's lifetime and
// puts the previous object of that kind back at its end. Scopes end in the reverse
// order of their start, before the object dies and while the canvas has its context.
class SelectGraphicalObject
{
public:
    SelectGraphicalObject(Canvas& canvas, const GraphicalObject& object);
    virtual ~SelectGraphicalObject();
    SelectGraphicalObject(const SelectGraphicalObject&) = delete;
    SelectGraphicalObject& operator=(const SelectGraphicalObject&) = delete;

private:
    Canvas& m_Canvas;
    platform::HGDIOBJ m_Previous;
};

} // namespace Paneler
