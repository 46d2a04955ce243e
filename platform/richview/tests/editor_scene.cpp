/*
 * Builds a small editor window with two breaks and, separately, works out the pixels that window
 * should show. The two halves share just the size constants, so a new border, margin or break in
 * Make needs the same change in Expected. The frame and background come from the system colours at
 * the time of the call.
 */
#include "editor_scene.h"

#include "platform/gdi.h"
#include "platform/winuser.h"

namespace RichViewScene {

void TPopupEditor::CreateParams(Vcl::TCreateParams& params)
{
    TRichViewEdit::CreateParams(params);
    // WS_CHILD and WS_POPUP exclude each other. As a popup the window needs no parent and its
    // bounds are screen coordinates.
    params.Style = (params.Style & ~platform::WS_CHILD) | platform::WS_POPUP;
}

namespace {

using namespace RichView;

// 0x00BBGGRR to 0x00RRGGBB.
std::uint32_t Rgb(std::uint32_t c)
{
    // Swaps red and blue: 0x0000FF becomes 0xFF0000, the colour Expected uses for the second
    // break.
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

} // namespace

Vcl::TOwnedPtr<Vcl::TComponent> Make(TCustomRichViewEdit** editor)
{
    auto owner = Vcl::CreateOwned<Vcl::TComponent>(nullptr);
    auto* sheet = Vcl::Create<TRVStyle>(owner.get());
    auto* ed = Vcl::Create<TPopupEditor>(owner.get());
    ed->SetStyle(sheet);
    ed->SetBorderStyle(Vcl::TBorderStyle::bsSingle);
    ed->SetVScrollVisible(false);
    ed->SetReadOnly(true);
    ed->SetEditorOptions({rvoHideReadOnlyCaret});
    ed->SetColor(Vcl::clWindow);
    ed->SetBounds(kX, kY, kWidth, kHeight);
    ed->AddBreakEx(1, rvbsLine, 0xC0C0C0);
    ed->AddBreakEx(3, rvbsLine, 0x0000FF);
    ed->Format();
    platform::ShowWindow(ed->Handle(), platform::SW_SHOWNA);
    *editor = ed;
    // The returned owner keeps the editor alive; the pointer handed out dangles once it is gone.
    return owner;
}

std::vector<std::uint32_t> Expected()
{
    const std::uint32_t frame = Rgb(platform::GetSysColor(platform::COLOR_WINDOWFRAME));
    const std::uint32_t window = Rgb(platform::GetSysColor(platform::COLOR_WINDOW));
    std::vector<std::uint32_t> pixels(kWidth * kHeight, window);
    for (int x = 0; x < kWidth; ++x)
        pixels[x] = pixels[(kHeight - 1) * kWidth + x] = frame;
    for (int y = 0; y < kHeight; ++y)
        pixels[y * kWidth] = pixels[y * kWidth + kWidth - 1] = frame;
    // The client area starts at (1, 1); each break lies 5 pixels below its line's top
    // (the first line at the top margin, 5) across the text width (margins 5).
    const auto row = [&](int clientY, std::uint32_t colour) {
        // Client columns 5 to 192 become window columns 6 to 193.
        for (int x = 5; x < kWidth - 2 - 5; ++x)
            pixels[(clientY + 1) * kWidth + x + 1] = colour;
    };
    row(5 + 5, 0xC0C0C0);
    // Gives 16, so the three rows are client 21 to 23, window 22 to 24.
    const int second = 5 + 1 + 10; // the first break's line: its thickness and 10
    for (int i = 0; i < 3; ++i)
        row(second + 5 + i, 0xFF0000);
    return pixels;
}

} // namespace RichViewScene
