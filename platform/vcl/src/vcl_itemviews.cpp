// The tree and list views' shared answer to NM_CUSTOMDRAW.
#include "vcl_itemviews.h"

#include <platform/codepage.h>
#include <platform/vcl/vcl_sysutils.h>

#include <string>

namespace Vcl::Private {

using namespace platform;

namespace {

// What the handlers may change of the canvas, to tell whether they did.
struct CanvasLook
{
    TColor fontColor, brushColor;
    int height;
    std::uint32_t style;
    AnsiString name;
    // Just these five values count as a change of look. A handler that alters something else, such
    // as the pen, does not make the label take a new font.
    bool operator==(const CanvasLook& o) const
    {
        return fontColor == o.fontColor && brushColor == o.brushColor && height == o.height &&
               style == o.style && SameBytes(name, o.name);
    }
};

CanvasLook LookOf(TCanvas* canvas)
{
    return {canvas->Font()->Color(), canvas->Brush()->Color(), canvas->Font()->Height(),
            canvas->Font()->Style().Bits(), canvas->Font()->Name()};
}

} // namespace

// The text must be non-null and end in a zero unit, because its length is found by searching for
// that end.
AnsiString Narrow(const char16_t* text)
{
    const std::string bytes = Encode(kCp1252, std::u16string_view(text));
    return AnsiString(bytes.c_str(), int(bytes.size()));
}

LRESULT CustomDrawNotice(const CustomDrawEvents& events, const CustomDrawCanvas& c, NMCUSTOMDRAW& nm,
                         COLORREF& clrText, COLORREF& clrTextBk, int subItem)
{
    const TRect rect{nm.rc.left, nm.rc.top, nm.rc.right, nm.rc.bottom};
    // Font and brush are assigned afresh each time, so what a handler changed for one item does
    // not carry over to the next.
    const auto attach = [&] {
        c.canvas->SetHandle(nm.hdc);
        c.canvas->Font()->Assign(c.font);
        c.canvas->Brush()->Assign(c.brush);
    };
    // `changed` refers to a flag outside this call and so survives from one notice to the next; it
    // is cleared here together with the device context.
    const auto detach = [&] {
        if (c.changed || c.canvas->HandleAllocated()) {
            c.canvas->SetHandle(nullptr);
            c.changed = false;
        }
    };
    const auto state = [&] { return TCustomDrawState::FromBits(std::uint32_t(nm.uItemState) & 0x1FF); };
    const bool subItemsDrawn = events.subItems && events.isCustomDrawn(dtSubItem, cdPrePaint);
    // Column stages are item stages with one more bit. With that bit removed both run through the
    // same cases, and `subItem` tells them apart.
    switch (nm.dwDrawStage & ~CDDS_SUBITEM) {
    case CDDS_PREPAINT: {
        LRESULT result = CDRF_DODEFAULT;
        if (events.isCustomDrawn(dtControl, cdPrePaint)) {
            attach();
            const bool defaultDraw = events.control(rect, cdPrePaint);
            detach();
            // Nothing else is requested in this case, so no item notices are asked for when the
            // handler has drawn the whole control.
            if (!defaultDraw)
                return CDRF_SKIPDEFAULT;
        }
        // Column notices can be requested only from an item's notice, so item notices are needed
        // even when just the columns have a handler.
        if (events.isCustomDrawn(dtItem, cdPrePaint) || subItemsDrawn)
            result |= CDRF_NOTIFYITEMDRAW;
        if (events.isCustomDrawn(dtControl, cdPostPaint))
            result |= CDRF_NOTIFYPOSTPAINT;
        return result;
    }
    case CDDS_POSTPAINT:
        attach();
        events.control(rect, cdPostPaint);
        detach();
        return CDRF_DODEFAULT;
    case CDDS_ITEMPREPAINT: {
        if (!events.known(nm))
            return CDRF_DODEFAULT;
        // The canvas may still be on the device context from an earlier item or column whose look
        // was changed.
        detach();
        attach();
        if (subItem >= 0) {
            // A column is highlighted only with the whole row: it starts from the
            // colours the window would draw it in.
            c.canvas->Brush()->SetColor(TColor(clrTextBk));
            c.canvas->Font()->SetColor(TColor(clrText));
        } else if (nm.uItemState & CDIS_SELECTED) {
            c.canvas->Brush()->SetColor(clHighlight);
            c.canvas->Font()->SetColor(clHighlightText);
        }
        // Taken after the highlight or column colours are set, so that those do not count as the
        // handler's changes.
        const CanvasLook before = LookOf(c.canvas);
        bool paintImages = true;
        const bool defaultDraw = events.item(nm, subItem, state(), cdPrePaint, paintImages);
        LRESULT result = CDRF_DODEFAULT;
        if (!defaultDraw)
            result |= CDRF_SKIPDEFAULT;
        if (!paintImages)
            result |= events.noImages;
        if (!(LookOf(c.canvas) == before)) {
            // The label takes the handler's font and colours.
            SelectObject(nm.hdc, c.canvas->Font()->Handle());
            // The notice needs plain RGB values, so system colours such as clHighlight are
            // resolved first.
            clrText = COLORREF(ColorToRGB(c.canvas->Font()->Color()));
            clrTextBk = COLORREF(ColorToRGB(c.canvas->Brush()->Color()));
            result |= CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT;
            // The window draws the label after this call returns, so the font must stay selected
            // until then. Requesting the post-paint notice secures a later call that detaches.
            c.changed = true;
        }
        if (subItem < 0) {
            if (events.isCustomDrawn(dtItem, cdPostPaint))
                result |= CDRF_NOTIFYPOSTPAINT;
            if (subItemsDrawn) {
                // The columns' stages follow, and the item's post-paint lets the
                // canvas go after the last of them.
                result |= CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT;
            }
        }
        // Without a post-paint notice no later stage of this item would release the canvas, so it
        // is released now.
        if (!(result & CDRF_NOTIFYPOSTPAINT))
            detach();
        return result;
    }
    case CDDS_ITEMPOSTPAINT:
        if (events.known(nm) && events.isCustomDrawn(subItem < 0 ? dtItem : dtSubItem, cdPostPaint)) {
            // A canvas still attached since pre-paint keeps the handler's font and colours for
            // this call; attaching again would reset them.
            if (!c.canvas->HandleAllocated())
                attach();
            bool paintImages = true;
            events.item(nm, subItem, state(), cdPostPaint, paintImages);
        }
        // Runs for an unknown item too, so the canvas does not stay on a device context that the
        // window is finished with.
        detach();
        return CDRF_DODEFAULT;
    default:
        return CDRF_DODEFAULT;
    }
}

} // namespace Vcl::Private
