/*
 * Builds a form with three native edits and computes, from the same rectangles, the picture a
 * capture of it has to match. Moving a rectangle moves both, and the stored picture must then be
 * written again. Expected() fills the rectangles of Areas() with their background;
 * CheckAndClearText() judges the ink inside them and wipes it to that same background. A capture
 * therefore goes through CheckAndClearText() before it is compared.
 */
#include "ovedits_scene.h"

#include "ovvclx_scene_paint.h"

#include <ovedit.h>
#include <ovmemo.h>

#include <platform/vcl/forms.h>
#include <platform/winuser.h>

#include <algorithm>

namespace OvEditsScene {

namespace {

using namespace Vcl;

constexpr int kEdge = 2; // a sunken client edge's width
constexpr int kLines = 12;
constexpr platform::RECT kName{10, 10, 190, 31};
constexpr platform::RECT kReadOnly{10, 40, 190, 61};
// Ten whole lines high: no line is cut at the bottom.
constexpr platform::RECT kMemo{10, 70, 210, 204};

using OvVclxScenePaint::Deflated;
using OvVclxScenePaint::Px;
constexpr auto Fill = OvVclxScenePaint::Fill<kWidth>;
constexpr auto SunkenEdge = OvVclxScenePaint::SunkenEdge<kWidth>;

// The memo's vertical bar, right inside its edge.
platform::RECT Bar()
{
    const platform::RECT inner = Deflated(kMemo, kEdge);
    return {inner.right - platform::GetSystemMetrics(platform::SM_CXVSCROLL), inner.top, inner.right,
            inner.bottom};
}

struct TextArea
{
    platform::RECT box;
    std::uint32_t background;
};

std::vector<TextArea> Areas()
{
    const platform::RECT bar = Bar();
    platform::RECT memo = Deflated(kMemo, kEdge);
    // The text area ends where the bar begins; otherwise the bar's pixels would count as ink and
    // be wiped.
    memo.right = bar.left;
    return {{Deflated(kName, kEdge), Px(clWindow)},
            {Deflated(kReadOnly, kEdge), Px(TColor(0xC0C0C0))},
            {memo, Px(clWindow)}};
}

} // namespace

TOwnedPtr<TComponent> Make(TCustomForm** form)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    TForm* f = CreateNew<TForm>(owner.get());
    f->SetBorderStyle(bsNone);
    f->SetColor(clBtnFace);
    f->SetBounds(kX, kY, kWidth, kHeight);
    // Parents the control, then turns edges into a size: kName becomes 180 x 21 at (10, 10). The
    // control comes back in its own type, so calls can be chained.
    const auto place = [f](auto* c, const platform::RECT& r) {
        c->SetParent(f);
        c->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
        return c;
    };
    place(Create<orvBasePkg::TOvEdit>(f), kName)->SetText(u"Name");
    orvBasePkg::TOvEdit* readOnly = place(Create<orvBasePkg::TOvEdit>(f), kReadOnly);
    readOnly->SetText(u"Read only");
    readOnly->_SetReadOnly(true);
    std::u16string lines;
    // The break goes before each line but the first, giving "Line A" to "Line L" without a
    // trailing empty line.
    for (int i = 1; i <= kLines; ++i)
        lines += (i > 1 ? u"\r\n" : u"") + std::u16string(u"Line ") + char16_t(u'A' + i - 1);
    place(Create<orvBasePkg::TOvMemo>(f), kMemo)->SetText(WideString(lines.c_str()));
    f->Show();
    *form = f;
    return owner;
}

std::vector<std::uint32_t> Expected()
{
    // Later fills paint over earlier ones, so the order below matters: form, edges, text areas,
    // track, then the bar's pieces.
    std::vector<std::uint32_t> image(std::size_t(kWidth * kHeight), Px(clBtnFace));
    for (const platform::RECT& r : {kName, kReadOnly, kMemo})
        SunkenEdge(image, r);
    for (const TextArea& a : Areas())
        Fill(image, a.box, a.background);
    // The scroll bar: its track in COLOR_SCROLLBAR; a button face inside a
    // COLOR_BTNSHADOW frame for each arrow (a square at each end) and for the thumb,
    // max(8, track x page / range) long, at the top of the track.
    const platform::RECT bar = Bar();
    Fill(image, bar, Px(TColor(platform::GetSysColor(platform::COLOR_SCROLLBAR))));
    // Offsets count from the bar's top, `to` excluded. The face is one pixel smaller on each side,
    // which leaves the shadow fill visible as the frame.
    const auto piece = [&](int from, int to) {
        const platform::RECT r{bar.left, bar.top + from, bar.right, bar.top + to};
        Fill(image, r, Px(clBtnShadow));
        Fill(image, Deflated(r, 1), Px(clBtnFace));
    };
    const int length = bar.bottom - bar.top, arrow = bar.right - bar.left;
    const int track = length - 2 * arrow;
    const int lineHeight = 13, page = (bar.bottom - bar.top) / lineHeight;
    // With a bar 17 wide: length 130, track 96, page 10, thumb 96 * 10 / 12 = 80, so the pieces
    // cover 0-17, 113-130 and 17-97.
    const int thumb = std::max(8, track * page / kLines);
    piece(0, arrow);
    piece(length - arrow, length);
    piece(arrow, arrow + thumb);
    return image;
}

std::string CheckAndClearText(std::vector<std::uint32_t>& actual)
{
    std::string out;
    int index = 0;
    for (const TextArea& a : Areas()) {
        ++index;
        // Starts inside out, so the first ink pixel sets all four sides; with no ink, left stays
        // beyond right.
        platform::RECT ink{a.box.right, a.box.bottom, a.box.left, a.box.top};
        bool black = false;
        for (int y = a.box.top; y < a.box.bottom; ++y)
            for (int x = a.box.left; x < a.box.right; ++x) {
                std::uint32_t& p = actual[std::size_t(y * kWidth + x)];
                if (p == a.background)
                    continue;
                black = black || p == 0;
                ink = {std::min(ink.left, LONG(x)), std::min(ink.top, LONG(y)),
                       std::max(ink.right, LONG(x + 1)), std::max(ink.bottom, LONG(y + 1))};
                p = a.background;
            }
        const std::string name = "text area " + std::to_string(index);
        if (ink.left >= ink.right) {
            out += name + ": no ink; ";
            continue;
        }
        if (!black)
            out += name + ": no pixel in the text colour; ";
        // The first edit's area starts at (12, 12), so its ink may start at 20 but not at 21,
        // across or down.
        if (ink.left - a.box.left > 8 || ink.top - a.box.top > 8)
            out += name + ": the ink starts at (" + std::to_string(ink.left) + ", " +
                   std::to_string(ink.top) + "); ";
    }
    return out;
}

} // namespace OvEditsScene
