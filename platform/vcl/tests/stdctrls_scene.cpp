/*
 * Builds a form of live controls and, independently of it, the pixels that form should show, so
 * that a test can compare the two. Make places every control under one owner, sets it up and
 * forces a paint before it returns; Expected starts from a plain background, lets the window
 * layer's scene draw its controls and adds the group box's two outlines. The group box's rectangle
 * is shared by both halves, so moving it there keeps them in step.
 */
#include "stdctrls_scene.h"

#include "controls_test_classes.h"
#include "scene_controls.h"

#include <platform/vcl/stdctrls.h>

namespace VclStdScene {

namespace {

using namespace Vcl;

constexpr TRect kGroup{140, 95, 230, 150};

// Resolves a system colour and swaps red and blue, as a TColor keeps red in its low byte and the
// picture keeps it in bits 16 to 23: clYellow, 0x0000FFFF, becomes 0x00FFFF00.
std::uint32_t Px(TColor color)
{
    const std::int32_t c = ColorToRGB(color);
    return std::uint32_t(c & 0xFF) << 16 | std::uint32_t(c & 0xFF00) | std::uint32_t(c >> 16 & 0xFF);
}

// Fills the rows in the window layer's scene's colours.
class TRowPainter : public TObject
{
public:
    void Draw(TWinControl* control, int index, TRect rect, TOwnerDrawState state)
    {
        // The colour table is read by row index, so a row after the four that Make adds is left
        // unpainted.
        if (index >= 4)
            return;
        TCanvas* canvas = static_cast<TListBox*>(control)->Canvas();
        canvas->Brush()->SetColor(
            TColor(state.Contains(odSelected) ? Scene::kSelectedRow : Scene::kRowColours[index]));
        canvas->FillRect(rect);
    }
};

// The list box's event keeps a pointer to this object after Make has returned, hence a static and
// not a local.
TRowPainter& RowPainter()
{
    static TRowPainter painter;
    return painter;
}

int ZeroHeight(TFont* font)
{
    TCanvas canvas;
    platform::HDC dc = platform::GetDC(nullptr);
    canvas.SetHandle(dc);
    canvas.SetFont(font);
    const int h = canvas.TextHeight(AnsiString("0"));
    // The canvas lets go of the screen's device context before that is released, so its destructor
    // has no stale handle to deal with.
    canvas.SetHandle(nullptr);
    platform::ReleaseDC(nullptr, dc);
    return h;
}

template <class T>
T* Place(TComponent* owner, TWinControl* parent, const platform::RECT& r)
{
    T* c = Create<T>(owner);
    c->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    c->SetParent(parent);
    return c;
}

} // namespace

TOwnedPtr<TComponent> Make(platform::HWND* window)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    auto* form = Create<VclControlsTest::TTestPanel>(owner.get());
    form->popup = true;
    form->SetColor(clBtnFace);
    form->SetBounds(kX, kY, kWidth, kHeight);

    auto* list = Place<TListBox>(owner.get(), form, Scene::kList);
    list->SetBorderStyle(bsNone);
    list->SetStyle(lbOwnerDrawFixed);
    list->SetItemHeight(Scene::kRowHeight);
    list->OnDrawItem = TDrawItemEvent(&RowPainter(), &TRowPainter::Draw);
    // The strings only give the list its four rows; the draw handler fills rectangles and writes
    // no text.
    for (const char* s : {"0", "1", "2", "3"})
        list->Items()->Add(s);
    list->SetItemIndex(Scene::kSelected);
    auto* bar = Place<TScrollBar>(owner.get(), form, Scene::kBar);
    bar->SetPageSize(10);
    bar->SetPosition(50);
    auto* edit = Place<TEdit>(owner.get(), form, Scene::kEdit);
    // With automatic sizing an edit picks its height from its font, so it is turned off and the
    // bounds are given a second time.
    edit->SetAutoSize(false);
    edit->SetBounds(Scene::kEdit.left, Scene::kEdit.top, Scene::kEdit.right - Scene::kEdit.left,
                    Scene::kEdit.bottom - Scene::kEdit.top);
    edit->SetBorderStyle(bsNone);
    edit->SetColor(clYellow);
    Place<TRadioButton>(owner.get(), form, Scene::kRadio)->SetChecked(true);
    Place<TCheckBox>(owner.get(), form, Scene::kCheck)->SetChecked(true);
    Place<TGroupBox>(owner.get(), form, kGroup);

    *window = form->Handle();
    platform::ShowWindow(*window, platform::SW_SHOWNA);
    // RDW_UPDATENOW paints the form and, through RDW_ALLCHILDREN, its controls within this call,
    // without waiting for a message loop.
    platform::RedrawWindow(*window, nullptr, nullptr,
                           platform::RDW_INVALIDATE | platform::RDW_ERASE | platform::RDW_ALLCHILDREN |
                               platform::RDW_UPDATENOW);
    return owner;
}

std::vector<std::uint32_t> Expected()
{
    std::vector<std::uint32_t> image(std::size_t(kWidth * kHeight), Px(clBtnFace));
    // The scroll bar's track in its parent's colour, which it answers to
    // WM_CTLCOLORSCROLLBAR.
    Scene::PaintExpectedControls(image, kWidth, Px(clBtnFace));
    // The group box's frame (its pixel rule in vcl_groupbox.h), with the parent's font.
    TFont font;
    const int h = ZeroHeight(&font);
    // The frame starts at half the caption's height: with h = 13 its top is 95 + 6 - 1 = 100.
    const TRect frame{kGroup.left, kGroup.top + h / 2 - 1, kGroup.right, kGroup.bottom};
    // Draws a one-pixel outline just inside r, whose right and bottom are exclusive. There is no
    // clipping, so r has to lie within the image.
    const auto outline = [&](TRect r, std::uint32_t colour) {
        for (int x = r.left; x < r.right; ++x) {
            image[std::size_t(r.top * kWidth + x)] = colour;
            image[std::size_t((r.bottom - 1) * kWidth + x)] = colour;
        }
        for (int y = r.top; y < r.bottom; ++y) {
            image[std::size_t(y * kWidth + r.left)] = colour;
            image[std::size_t(y * kWidth + r.right - 1)] = colour;
        }
    };
    // The order counts: the two outlines cross at (right - 2, top + 1) and (left + 1, bottom - 2)
    // of the frame, and the shadow, drawn second, has to win there.
    outline(TRect{frame.left + 1, frame.top + 1, frame.right, frame.bottom}, Px(clBtnHighlight));
    outline(TRect{frame.left, frame.top, frame.right - 1, frame.bottom - 1}, Px(clBtnShadow));
    return image;
}

} // namespace VclStdScene
