#include "menus_scene.h"

#include "controls_test_classes.h"

#include <platform/vcl/menus.h>

#include <string>

namespace VclMenusScene {

namespace {

using namespace Vcl;

constexpr int kBarHeight = 20; // SM_CYMENU
constexpr TColor kBarColours[] = {clRed, clBlue};
constexpr int kBarWidths[] = {50, 60};
constexpr TColor kItemColours[] = {clLime, clYellow, clAqua, clFuchsia};
constexpr TColor kSelected = clNavy;
constexpr int kItemWidth = 100;
constexpr int kItemHeight = 16;
constexpr int kSeparatorAfter = 2; // the separator comes after the second item
constexpr int kPopupX = 60;        // on the screen
constexpr int kPopupY = 70;
constexpr WPARAM kTimer = 91;
constexpr int kMaxTicks = 200;

std::uint32_t Px(TColor color)
{
    const std::int32_t c = ColorToRGB(color);
    return std::uint32_t(c & 0xFF) << 16 | std::uint32_t(c & 0xFF00) | std::uint32_t(c >> 16 & 0xFF);
}

std::uint32_t Sys(int index)
{
    const platform::COLORREF c = platform::GetSysColor(index);
    return std::uint32_t(platform::GetRValue(c)) << 16 | std::uint32_t(platform::GetGValue(c)) << 8 |
           platform::GetBValue(c);
}

// The open popup of this thread (tests of other processes may show theirs).
platform::HWND ThisThreadsPopup()
{
    platform::HWND found = nullptr;
    platform::EnumWindows(
        [](platform::HWND w, LPARAM out) {
            char16_t name[16] = {};
            platform::GetClassNameW(w, name, 16);
            if (std::u16string(name) == u"#32768" && platform::IsWindowVisible(w) &&
                platform::GetWindowThreadProcessId(w, nullptr) == platform::GetCurrentThreadId())
                *reinterpret_cast<platform::HWND*>(out) = w;
            return platform::BOOL(1);
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The window: it hands its menu messages to its main menu and runs the open popup's
// script on its timer.
class TSceneWindow : public VclControlsTest::TTestPanel
{
public:
    explicit TSceneWindow(TComponent* owner) : TTestPanel(owner) {}
    TMainMenu* menu = nullptr;
    std::function<bool(platform::HWND)> look;
    int ticks = 0;

    void WndProc(TMessage& message) override
    {
        if (message.Msg == platform::WM_TIMER && message.WParam == kTimer) {
            // Two ticks select the item and let the popup paint; then each looks.
            if (++ticks < 3)
                return;
            const platform::HWND popup = ThisThreadsPopup();
            if (ticks >= kMaxTicks || (popup && look && look(popup))) {
                platform::KillTimer(Handle(), kTimer);
                platform::EndMenu();
            }
            return;
        }
        if (menu && menu->ProcessMenuMessage(message))
            return;
        TTestPanel::WndProc(message);
    }
};

// Each item draws itself as a plain rectangle of its colour (Tag), navy when selected.
class TPainter : public TComponent
{
public:
    explicit TPainter(TComponent* owner) : TComponent(owner) {}
    void Measure(TObject* sender, TCanvas*, int& width, int& height)
    {
        auto* item = static_cast<TMenuItem*>(sender);
        const bool bar = item->Parent() && !item->Parent()->Parent() &&
                         dynamic_cast<TMainMenu*>(item->GetParentMenu()) != nullptr;
        width = bar ? kBarWidths[item->MenuIndex()] : kItemWidth;
        height = bar ? kBarHeight : kItemHeight;
    }
    void Draw(TObject* sender, TCanvas* canvas, TRect rect, TOwnerDrawState state)
    {
        auto* item = static_cast<TMenuItem*>(sender);
        const bool popup = dynamic_cast<TPopupMenu*>(item->GetParentMenu()) != nullptr;
        canvas->Brush()->SetColor(popup && state.Contains(odSelected) ? kSelected : TColor(item->Tag()));
        canvas->FillRect(rect);
    }
};

TMenuItem* Painted(TComponent* owner, TPainter* painter, TColor colour)
{
    TMenuItem* item = Create<TMenuItem>(owner);
    item->SetCaption("x");
    item->SetTag(int(colour));
    item->OnMeasureItem = TMenuMeasureItemEvent(painter, &TPainter::Measure);
    item->OnAdvancedDrawItem = TAdvancedMenuDrawItemEvent(painter, &TPainter::Draw);
    return item;
}

} // namespace

TOwnedPtr<TComponent> Make(platform::HWND* window)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    auto* painter = Create<TPainter>(owner.get());
    painter->SetName("Painter");
    // The menus first: the window, freed first, sends its last messages while they exist.
    auto* bar = Create<TMainMenu>(owner.get());
    bar->SetOwnerDraw(true);
    for (TColor c : kBarColours)
        bar->Items()->Add(Painted(owner.get(), painter, c));
    auto* popup = Create<TPopupMenu>(owner.get());
    popup->SetName("Popup");
    popup->SetOwnerDraw(true);
    for (int i = 0; i < 4; ++i) {
        if (i == kSeparatorAfter)
            popup->Items()->Add(NewLine(owner.get()));
        popup->Items()->Add(Painted(owner.get(), painter, kItemColours[i]));
    }
    auto* top = Create<TSceneWindow>(owner.get());
    top->SetName("Window");
    top->popup = true;
    top->SetColor(clWhite);
    top->SetBounds(kX, kY, kWidth, kHeight);
    top->menu = bar;
    *window = top->Handle();
    bar->SetWindowHandle(*window);
    platform::ShowWindow(*window, platform::SW_SHOWNA);
    platform::RedrawWindow(*window, nullptr, nullptr,
                           platform::RDW_INVALIDATE | platform::RDW_ERASE | platform::RDW_FRAME |
                               platform::RDW_ALLCHILDREN | platform::RDW_UPDATENOW);
    return owner;
}

void WhileOpen(TComponent* scene, const std::function<bool(platform::HWND popup)>& look)
{
    auto* top = static_cast<TSceneWindow*>(scene->FindComponent("Window"));
    auto* popup = static_cast<TPopupMenu*>(scene->FindComponent("Popup"));
    top->look = look;
    top->ticks = 0;
    for (int i = 0; i < 2; ++i)
        platform::PostMessageW(PopupListWindow(), platform::WM_KEYDOWN, platform::VK_DOWN, 0);
    platform::SetTimer(top->Handle(), kTimer, 30, nullptr);
    popup->Popup(kPopupX, kPopupY);
    platform::KillTimer(top->Handle(), kTimer);
    top->look = nullptr;
}

std::vector<std::uint32_t> Expected()
{
    std::vector<std::uint32_t> image(std::size_t(kWidth * kHeight), Px(clWhite));
    const auto box = [&](int left, int top, int right, int bottom, std::uint32_t colour) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                image[std::size_t(y * kWidth + x)] = colour;
    };
    // The bar: its items from the left, the rest in COLOR_MENUBAR.
    box(0, 0, kWidth, kBarHeight, Sys(platform::COLOR_MENUBAR));
    int x = 0;
    for (int i = 0; i < 2; ++i) {
        box(x, 0, x + kBarWidths[i], kBarHeight, Px(kBarColours[i]));
        x += kBarWidths[i];
    }
    // The popup: a frame of one COLOR_BTNSHADOW pixel and two of COLOR_MENU, the items
    // from (3, 3) down, the separator 9 high with its line on the fifth row from 2
    // pixels inside the item's left to 2 inside its right.
    const int left = kPopupX - kX;
    const int top = kPopupY - kY;
    const int width = 3 + kItemWidth + 3;
    const int height = 3 + 4 * kItemHeight + 9 + 3;
    box(left, top, left + width, top + height, Sys(platform::COLOR_BTNSHADOW));
    box(left + 1, top + 1, left + width - 1, top + height - 1, Sys(platform::COLOR_MENU));
    int y = top + 3;
    for (int i = 0; i < 4; ++i) {
        if (i == kSeparatorAfter) {
            box(left + 3 + 2, y + 4, left + 3 + kItemWidth - 2, y + 5, Sys(platform::COLOR_BTNSHADOW));
            y += 9;
        }
        box(left + 3, y, left + 3 + kItemWidth, y + kItemHeight, Px(i == 1 ? kSelected : kItemColours[i]));
        y += kItemHeight;
    }
    return image;
}

} // namespace VclMenusScene
