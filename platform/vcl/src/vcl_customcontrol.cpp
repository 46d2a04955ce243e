// TCustomControl: a windowed control that paints itself on its canvas.
#include "platform/vcl/vcl_controls.h"

namespace Vcl {

TClass TCustomControl::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TCustomControl::WMPaint>(platform::WM_PAINT),
    };
    static constexpr TClassInfo kClass = {
        "TCustomControl", &TWinControl::ClassInfo, &ComponentFactory<TCustomControl>, nullptr, {}, {}, {}, {},
        kMessages};
    return &kClass;
}

TClass TCustomControl::ClassType() const
{
    return ClassInfo();
}

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner)
{
    m_canvas.SetControl(this);
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::Destroy()
{
    m_canvas.FreeHandle();
    TWinControl::Destroy();
}

void TCustomControl::WMPaint(TMessage& message)
{
    // Paint runs even without graphic children: the window's default painting knows
    // nothing of it.
    m_controlState.Include(csCustomPaint);
    try {
        TWinControl::WMPaint(message);
    } catch (...) {
        m_controlState.Exclude(csCustomPaint);
        throw;
    }
    m_controlState.Exclude(csCustomPaint);
}

void TCustomControl::PaintWindow(platform::HDC dc)
{
    m_canvas.PaintOn(dc, [this] { Paint(); });
}

} // namespace Vcl
