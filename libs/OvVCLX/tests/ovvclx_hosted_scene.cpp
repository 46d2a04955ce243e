/*
 * Builds a borderless form with three hosted labels and an edit, and computes the picture it
 * should paint. kLabels and kEdit feed the form, the text boxes and the expected image alike, so a
 * changed position or colour reaches all of them. The exact shape of the letters is not predicted:
 * CheckAndClearText judges each text's ink loosely and then paints it over, which leaves a
 * captured image comparable with Expected. Images are stored row by row, kWidth pixels to a row.
 */
#include "ovvclx_hosted_scene.h"

#include "ovvclx_hostedcontrols.h"
#include "ovvclx_scene_paint.h"

#include <platform/vcl/forms.h>

#include <algorithm>

namespace OvVclxScene {

namespace {

using namespace Vcl;
using OvVclxTest::THostedEdit;
using OvVclxTest::THostedLabel;

constexpr int kEdge = 2; // a sunken client edge's width

struct LabelSpec
{
    platform::RECT bounds;
    const char16_t* caption;
    bool readOnly;
    bool enabled;
    TColor background;
};
const LabelSpec kLabels[] = {
    {{10, 10, 150, 34}, u"Enabled", false, true, clWindow},
    {{10, 44, 150, 68}, u"Read-only", true, true, TColor(0xC0C0C0)},
    {{10, 78, 150, 102}, u"Disabled", false, false, clBtnFace},
};
constexpr platform::RECT kEdit{170, 10, 300, 38};

using OvVclxScenePaint::Deflated;
using OvVclxScenePaint::Px;
constexpr auto Fill = OvVclxScenePaint::Fill<kWidth>;
constexpr auto SunkenEdge = OvVclxScenePaint::SunkenEdge<kWidth>;

// The rectangles hold edges while SetBounds takes a size, so {10, 10, 150, 34} becomes 140 by 24
// at (10, 10). The form owns the control; the returned pointer is only borrowed.
template <class T>
T* Place(TCustomForm* form, const platform::RECT& r)
{
    T* c = Create<T>(form);
    c->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    c->SetParent(form);
    return c;
}

// The text's extent in the native control's font.
platform::SIZE Extent(const std::u16string& text)
{
    TFont font;
    platform::HDC dc = platform::GetDC(nullptr);
    platform::HGDIOBJ old = platform::SelectObject(dc, font.Handle());
    platform::SIZE size{};
    platform::GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    // The font must be out of the device context before its destructor runs, since GDI does not
    // delete a selected object properly.
    platform::SelectObject(dc, old);
    platform::ReleaseDC(nullptr, dc);
    return size;
}

} // namespace

// The returned owner keeps the form and its controls alive; the pointer stored in form is valid
// only as long as that owner.
TOwnedPtr<TComponent> Make(TCustomForm** form)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    TForm* f = CreateNew<TForm>(owner.get());
    f->SetBorderStyle(bsNone);
    f->SetColor(clBtnFace);
    f->SetBounds(kX, kY, kWidth, kHeight);
    for (const LabelSpec& spec : kLabels) {
        THostedLabel* label = Place<THostedLabel>(f, spec.bounds);
        label->SetText(spec.caption);
        label->_SetReadOnly(spec.readOnly);
        label->SetEnabled(spec.enabled);
    }
    THostedEdit* edit = Place<THostedEdit>(f, kEdit);
    edit->_SetBorderStyle(bsSingle);
    edit->SetText(u"abc");
    f->Show();
    *form = f;
    return owner;
}

std::vector<TextBox> TextBoxes()
{
    std::vector<TextBox> boxes;
    for (const LabelSpec& spec : kLabels)
        boxes.push_back({Deflated(spec.bounds, kEdge), Px(spec.background), 0, spec.caption});
    // The edit has two nested edges, so its text box lies 4 pixels inside its bounds and not 2 as
    // for the labels.
    boxes.push_back({Deflated(kEdit, 2 * kEdge), Px(clWindow), 0, u"abc"});
    return boxes;
}

std::vector<std::uint32_t> Expected()
{
    std::vector<std::uint32_t> image(std::size_t(kWidth * kHeight), Px(clBtnFace));
    for (const LabelSpec& spec : kLabels)
        SunkenEdge(image, spec.bounds);
    SunkenEdge(image, kEdit);
    SunkenEdge(image, Deflated(kEdit, kEdge));
    // The insides are filled last, over the backdrop and within the edges drawn before.
    for (const TextBox& t : TextBoxes())
        Fill(image, t.box, t.background);
    return image;
}

std::string CheckAndClearText(std::vector<std::uint32_t>& actual)
{
    std::string out;
    for (const TextBox& t : TextBoxes()) {
        // Starts inside out, so that the first ink pixel sets all four sides: a lone pixel at (20,
        // 15) gives {20, 15, 21, 16}. If there is none, left stays at or beyond right.
        platform::RECT ink{t.box.right, t.box.bottom, t.box.left, t.box.top};
        bool inkColour = false;
        for (int y = t.box.top; y < t.box.bottom; ++y) {
            for (int x = t.box.left; x < t.box.right; ++x) {
                std::uint32_t& p = actual[std::size_t(y * kWidth + x)];
                if (p == t.background)
                    continue;
                // Smoothed letters have many blended pixels, so one in the exact text colour is
                // enough.
                inkColour = inkColour || p == t.ink;
                ink = {std::min(ink.left, LONG(x)), std::min(ink.top, LONG(y)),
                       std::max(ink.right, LONG(x + 1)), std::max(ink.bottom, LONG(y + 1))};
                p = t.background;
            }
        }
        const std::string name(t.text.begin(), t.text.end());
        const platform::SIZE extent = Extent(t.text);
        if (ink.left >= ink.right) {
            out += "\"" + name + "\": no ink; ";
            continue;
        }
        if (!inkColour)
            out += "\"" + name + "\": no pixel in the text colour; ";
        // The ink lies within the text's extent laid from a point near the box's
        // top-left corner (the control's margins), and fills most of its width.
        const int width = ink.right - ink.left, height = ink.bottom - ink.top;
        // For a text measured as 40 by 16, ink 20 to 40 wide and up to 16 high passes if it starts
        // at most 8 pixels from the box's left side.
        if (width > extent.cx || height > extent.cy || width * 2 < extent.cx || ink.left - t.box.left > 8)
            out += "\"" + name + "\": ink " + std::to_string(width) + " x " + std::to_string(height) +
                   " at (" + std::to_string(ink.left) + ", " + std::to_string(ink.top) + "), the text " +
                   std::to_string(extent.cx) + " x " + std::to_string(extent.cy) + "; ";
    }
    // An empty result means that every text passed; otherwise the complaints of all boxes are
    // joined.
    return out;
}

} // namespace OvVclxScene
