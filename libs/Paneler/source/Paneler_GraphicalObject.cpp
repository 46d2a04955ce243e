/*
 * Wraps a GDI handle with a rule for its disposal: Empty deletes the object under emDelete and
 * otherwise just forgets it. Attaching a different handle empties first, detaching hands the
 * handle out undeleted, and SelectGraphicalObject selects an object into a canvas for one scope.
 */
#include "Paneler_GraphicalObject.h"

#include "Paneler_Canvas.h"

namespace Paneler {

GraphicalObject::~GraphicalObject()
{
    Empty();
}

int GraphicalObject::Release()
{
    const int count = --m_nRefCount;
    if (count == 0) {
        m_nRefCount = 0xFFFF;
        delete this;
    }
    return count;
}

void GraphicalObject::AttachHandle(platform::HGDIOBJ handle, EnumEmptyMethod method)
{
    // Emptying here would delete the very handle being attached. The old empty method stays in
    // force.
    if (handle == m_Handle)
        return;
    Empty();
    m_Handle = handle;
    m_EmptyMethod = method;
}

platform::HGDIOBJ GraphicalObject::DetachHandle()
{
    platform::HGDIOBJ handle = m_Handle;
    m_Handle = nullptr;
    m_EmptyMethod = emNone;
    return handle;
}

void GraphicalObject::Empty()
{
    if (m_Handle && m_EmptyMethod == emDelete)
        platform::DeleteObject(m_Handle);
    m_Handle = nullptr;
    m_EmptyMethod = emNone;
}

SelectGraphicalObject::SelectGraphicalObject(Canvas& canvas, const GraphicalObject& object)
    : m_Canvas(canvas), m_Previous(platform::SelectObject(canvas.GetHandle(), object.GetHandle()))
{}

// Must run before the selected object is deleted, as GDI does not delete objects still selected
// into a DC.
SelectGraphicalObject::~SelectGraphicalObject()
{
    if (m_Previous)
        platform::SelectObject(m_Canvas.GetHandle(), m_Previous);
}

} // namespace Paneler
