// The class library's modality: what ShowModal and the common dialogs share.
#pragma once

#include <platform/winuser.h>

#include <vector>

namespace Vcl::Private {

// The calling thread's visible, enabled top-level windows but `except` (the modal
// form's own; null for none), disabled while the object lives. Its end enables them
// again, in the reverse order, leaving out those that went meanwhile.
class TDisabledWindows
{
public:
    explicit TDisabledWindows(platform::HWND except = nullptr);
    ~TDisabledWindows();
    TDisabledWindows(const TDisabledWindows&) = delete;
    TDisabledWindows& operator=(const TDisabledWindows&) = delete;

    // Enables them now; the end does nothing more.
    void Restore();

private:
    std::vector<platform::HWND> m_windows;
};

} // namespace Vcl::Private
