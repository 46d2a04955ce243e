// What the tree and list views share over their windows.
//
// NM_CUSTOMDRAW, answered by running the control's custom
// draw events with its Canvas on the notice's device context. The canvas carries the
// control's font and brush (the highlight colours for a selected item); a handler
// that changes its font or colours makes the label take them (CDRF_NEWFONT), and the
// canvas then stays on the device context, its font selected, until the item's
// post-paint stage lets it go.
#pragma once

#include "platform/vcl/vcl_treeview.h" // the custom-draw targets, stages and states

#include <platform/comctl.h>

#include <functional>

namespace Vcl::Private {

// What one control's custom drawing runs. `subItem` is the column of a CDDS_SUBITEM
// stage, -1 for an item's own stages; `item` answers DefaultDraw.
struct CustomDrawEvents
{
    std::function<bool(TCustomDrawTarget, TCustomDrawStage)> isCustomDrawn;
    std::function<bool(const TRect&, TCustomDrawStage)> control;
    // False when the notice's item (its lItemlParam) is none of the control's.
    std::function<bool(const platform::NMCUSTOMDRAW&)> known;
    std::function<bool(const platform::NMCUSTOMDRAW&, int subItem, TCustomDrawState, TCustomDrawStage,
                       bool& paintImages)>
        item;
    bool subItems = false;          // the control's columns have stages of their own
    platform::LRESULT noImages = 0; // the answer for PaintImages false, where the window has one
};

// The canvas lent to the handlers; `changed` while it stays on an item's device context.
struct CustomDrawCanvas
{
    TCanvas* canvas;
    TFont* font;
    TBrush* brush;
    bool& changed;
};

// Answers one NM_CUSTOMDRAW; clrText and clrTextBk are the notice's label colours.
platform::LRESULT CustomDrawNotice(const CustomDrawEvents& events, const CustomDrawCanvas& canvas,
                                   platform::NMCUSTOMDRAW& nm, platform::COLORREF& clrText,
                                   platform::COLORREF& clrTextBk, int subItem);

// A window's wide text as the class library's narrow (1252) text.
AnsiString Narrow(const char16_t* text);

// A press on the view with DragMode dmAutomatic: the automatic drag starts from the
// window's begin-drag notice, past the drag distance, not at the press, so `press`
// runs with DragMode manual and the mode is put back after it, also when it throws.
template <class Press>
void PressWithoutAutomaticDrag(TControl* view, Press press)
{
    const TDragMode mode = view->DragMode();
    if (mode == dmAutomatic)
        view->SetDragMode(dmManual);
    try {
        press();
    } catch (...) {
        view->SetDragMode(mode);
        throw;
    }
    view->SetDragMode(mode);
}

} // namespace Vcl::Private
