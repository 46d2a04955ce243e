// TGraphicControl: a control without a window, painted by its parent.
#include "platform/vcl/vcl_controls.h"

namespace Vcl {

// Paints a control that has no window, using the device context that WM_PAINT brings. The message
// table leads to WMPaint, which passes that context to the canvas along with a call to Paint.
TClass TGraphicControl::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TGraphicControl::WMPaint>(platform::WM_PAINT),
    };
    static constexpr TClassInfo kClass = {
        "TGraphicControl", &TControl::ClassInfo, &ComponentFactory<TGraphicControl>, nullptr, {}, {}, {}, {},
        kMessages};
    return &kClass;
}

TClass TGraphicControl::ClassType() const
{
    return ClassInfo();
}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner)
{
    m_canvas.SetControl(this);
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Destroy()
{
    // Done before the base teardown, while the control that the canvas refers to is still intact.
    m_canvas.FreeHandle();
    TControl::Destroy();
}

void TGraphicControl::WMPaint(TMessage& message)
{
    const TWMPaint paint(message);
    // Without a context, Paint is not called.
    if (!paint.DC())
        return;
    m_canvas.PaintOn(paint.DC(), [this] { Paint(); });
}

} // namespace Vcl
