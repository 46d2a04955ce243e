// Mouse cursors: the system's predefined shapes, which are shared and never
// destroyed. Any value outside PredefinedCursor loads the arrow.
#pragma once

#include <platform/gdi.h>

#include <atomic>

namespace Paneler {

class MouseCursor
{
public:
    enum PredefinedCursor : int
    {
        pcAppStarting = 0,
        pcArrow = 1,
        pcCross = 2,
        pcHand = 3,
        pcHelp = 4,
        pcIBeam = 5,
        pcNo = 6,
        pcSizeAll = 7,
        pcSizeNESW = 8,
        pcSizeNS = 9,
        pcSizeNWSE = 10,
        pcSizeWE = 11,
        pcUpArrow = 12,
        pcWait = 13,
    };

    explicit MouseCursor(PredefinedCursor cursor);
    virtual ~MouseCursor();
    MouseCursor(const MouseCursor&) = delete;
    MouseCursor& operator=(const MouseCursor&) = delete;

    int AddRef() { return ++m_nRefCount; }
    int Release();

    void LoadPredefined(PredefinedCursor cursor);
    // Destroys a cursor that is not shared (a failure raises the system error); the
    // handle is cleared and the cursor counts as shared again.
    void Empty();
    bool IsEmpty() const { return m_Handle == nullptr; }
    platform::HCURSOR GetHandle() const { return m_Handle; }

private:
    std::atomic<int> m_nRefCount{1};
    platform::HCURSOR m_Handle = nullptr;
    bool m_bShared = true;
};

} // namespace Paneler
