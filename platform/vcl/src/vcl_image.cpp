// The image control: its picture drawn into the rectangle its flags give.
#include "platform/vcl/vcl_bitmap.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_extctrls.h"
#include "vcl_change.h"
#include "vcl_resources.h"

namespace Vcl {

// Shows a picture inside a control and publishes the flags that shape it. Setting a flag or
// changing the picture only invalidates; the work happens in Paint, which asks DestRect_ for the
// target rectangle and draws the graphic there, scaled only if the sizes differ. Changes inside
// the picture come back through its OnChange to PictureChanged_, which brings the graphic's
// transparency and the control's size into line with the flags first.
TClass TImage::ClassInfo()
{
    using T = TImage;
    namespace P = ControlProps;
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        P::Anchors,
        {"AutoSize", &kBooleanTypeInfo, Read<&TControl::AutoSize>, Write<&TControl::SetAutoSize>,
         Default(false)},
        {"Center", &kBooleanTypeInfo, Read<&T::Center>, Write<&T::SetCenter>, Default(false)},
        P::Constraints,
        P::DragMode,
        P::Enabled,
        {"IncrementalDisplay", &kBooleanTypeInfo, Read<&T::IncrementalDisplay>,
         Write<&T::SetIncrementalDisplay>, Default(false)},
        P::ParentShowHint,
        {"Picture", &ClassTypeInfo<TPicture>, Read<&T::Picture>, Write<&T::SetPicture>},
        P::PopupMenu,
        {"Proportional", &kBooleanTypeInfo, Read<&T::Proportional>, Write<&T::SetProportional>,
         Default(false)},
        P::ShowHint,
        {"Stretch", &kBooleanTypeInfo, Read<&T::Stretch>, Write<&T::SetStretch>, Default(false)},
        {"Transparent", &kBooleanTypeInfo, Read<&T::Transparent>, Write<&T::SetTransparent>, Default(false)},
        P::Visible,
        P::OnClick,
        P::OnDblClick,
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
    };
    static constexpr TClassInfo kClass = {
        "TImage", &TGraphicControl::ClassInfo, &ComponentFactory<TImage>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TImage::ClassType() const
{
    return ClassInfo();
}

TImage::TImage(TComponent* owner) : TGraphicControl(owner), m_picture(CreateOwned<TPicture>())
{
    m_controlStyle.Include(csReplicatable);
    m_picture->OnChange = TNotifyEvent(this, &TImage::PictureChanged_);
    SetBounds(Left(), Top(), 105, 105);
}

TImage::~TImage()
{
    // Unhooks the handler before the picture goes, so that a change fired during its teardown
    // cannot call into a half-destroyed control.
    m_picture->OnChange = nullptr;
}

void TImage::SetCenter(bool value)
{
    if (Private::Change(m_center, value))
        Invalidate();
}

void TImage::SetStretch(bool value)
{
    if (Private::Change(m_stretch, value))
        Invalidate();
}

void TImage::SetProportional(bool value)
{
    if (Private::Change(m_proportional, value))
        Invalidate();
}

void TImage::SetTransparent(bool value)
{
    if (!Private::Change(m_transparent, value))
        return;
    if (TGraphic* g = m_picture->Graphic())
        g->SetTransparent(value);
    Invalidate();
}

void TImage::PictureChanged_(TObject*)
{
    TGraphic* g = m_picture->Graphic();
    // The comparison ends the recursion: once the graphic reports the same value as m_transparent,
    // the nested call goes past this step.
    if (g && g->Transparent() != m_transparent)
        g->SetTransparent(m_transparent); // fires the change again, which lands here once more
    if (AutoSize() && m_picture->Width() > 0 && m_picture->Height() > 0)
        SetBounds(Left(), Top(), m_picture->Width(), m_picture->Height());
    Invalidate();
}

bool TImage::CanAutoSize(int& newWidth, int& newHeight)
{
    if (m_picture->Width() <= 0 || m_picture->Height() <= 0)
        return false;
    newWidth = m_picture->Width();
    newHeight = m_picture->Height();
    return true;
}

TCanvas* TImage::Canvas()
{
    // Without a graphic, a bitmap of the control's size is put in, so there is something to draw
    // on. It is fetched again from the picture below because the local owner ends with this block.
    if (!m_picture->Graphic()) {
        auto bitmap = CreateOwned<TBitmap>();
        bitmap->SetWidth(Width());
        bitmap->SetHeight(Height());
        m_picture->SetGraphic(bitmap.get());
    }
    auto* bitmap = dynamic_cast<TBitmap*>(m_picture->Graphic());
    if (!bitmap)
        Private::ErrRes<EInvalidOperation>(Private::IDS_IMAGE_NOT_BITMAP);
    return bitmap->Canvas();
}

TRect TImage::DestRect_()
{
    int w = m_picture->Width(), h = m_picture->Height();
    const int cw = Width(), ch = Height();
    if (m_stretch || (m_proportional && (w > cw || h > ch))) {
        // Fits one side and derives the other. A 200x100 picture in a 105x105 control has aspect
        // 2, so w = 105 and h = int(52.5) = 52. In a 100x40 control h would be 50, too tall, so h
        // becomes 40 and w 80.
        if (m_proportional && w > 0 && h > 0) {
            const double aspect = double(w) / h;
            if (w > h) {
                w = cw;
                h = int(cw / aspect);
                if (h > ch) {
                    h = ch;
                    w = int(ch * aspect);
                }
            } else {
                h = ch;
                w = int(ch * aspect);
                if (w > cw) {
                    w = cw;
                    h = int(cw / aspect);
                }
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    TRect r{0, 0, w, h};
    if (m_center) {
        // Offsets go negative for a picture larger than the control: 205 wide in 105 gives dx =
        // -50, cutting both sides equally.
        const int dx = (cw - w) / 2, dy = (ch - h) / 2;
        r = TRect{dx, dy, dx + w, dy + h};
    }
    return r;
}

void TImage::Paint()
{
    TGraphic* g = m_picture->Graphic();
    if (!g || g->Empty())
        return;
    // The qualified call is needed: TImage's own Canvas() gives the picture's bitmap canvas, not
    // the control's.
    TCanvas* canvas = TGraphicControl::Canvas();
    const TRect r = DestRect_();
    if (r.right - r.left == m_picture->Width() && r.bottom - r.top == m_picture->Height())
        canvas->Draw(r.left, r.top, g);
    else
        canvas->StretchDraw(r, g);
}

} // namespace Vcl
