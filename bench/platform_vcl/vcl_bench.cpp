// The class library's drawing beside platform/gdi on the same work: 10,000 FillRect
// calls whose brush colour changes every call, 10,000 TextWidth calls, and 100,000
// ImageList_Draw calls of a masked 16 x 16 image with ILD_TRANSPARENT beside
// TransparentBlt of the same image with its mask colour, and 100,000 of a list's 8
// images in turn beside TransparentBlt of the same images, each iteration. The controls
// beside plain C++ on the same work: 10,000 Perform calls of a message handled two
// classes up beside a chain of virtual WndProc overrides of the same depth, each
// switching on the number and calling its base for the rest; and aligning 200 children
// once beside setting the same 200 bounds directly. The compiled-in forms: 1,000
// creations of the test dialog from its text form file beside 1,000 of a dialog of the
// same fields from the binary form of the same file, the price of keeping the forms as
// text. The loop: 100,000 posted messages through the application's ProcessMessages
// with OnMessage and one TApplicationEvents beside a plain PeekMessageW and
// DispatchMessageW loop. The menus beside plain walks: IsShortCut of a key that matches
// nothing on a menu of 500 items in 5 levels beside a walk of the same tree comparing
// 16-bit numbers; a 200-item popup's handle after one caption change (rebuilt in place)
// beside building the same handle's items from nothing. The standard controls beside
// their native windows: 10,000 items added to a list box through Items.Add inside
// BeginUpdate and EndUpdate beside the same 10,000 LB_ADDSTRING sent to a "ListBox"
// directly, and a memo's Lines.Text set to 10,000 lines beside WM_SETTEXT of the same
// text to the memo's window. The actions: one idle update
// of a form with 200 linked actions and 400 clients (two controls each) beside calling
// the 200 OnUpdate handlers directly. The grid: repainting a TCustomGrid subclass of
// 30 x 40 visible cells whose DrawCell fills each cell beside 1,200 FillRect calls of
// the same rectangles on the same window. The bevels: 10,000 DrawEdge calls of
// EDGE_RAISED and BF_RECT on 75 x 25 beside the same four lines of each of the two
// edges filled as one-pixel FillRect rectangles, and painting a form of 100 raised
// panels beside the same panels without bevels. The program prints both times of each
// pair, its ratio and the target ratio.
#include "forms_test_classes.h"

#include <platform/comctl.h>
#include <platform/resources.h>
#include <platform/vcl/actnlist.h>
#include <platform/vcl/comctrls.h>
#include <platform/vcl/controls.h>
#include <platform/vcl/extctrls.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/graphics.h>
#include <platform/vcl/grids.h>
#include <platform/vcl/menus.h>
#include <platform/vcl/stdctrls.h>
#include <platform/winuser.h>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace Vcl;

constexpr int kCalls = 10000;
constexpr int kColours = 97; // the brush's colour of call i: kColour[i % kColours]
constexpr int kSize = 64;    // the bitmap's sides; each fill is 16 x 16 pixels

TColor ColourOf(int i)
{
    const int n = i % kColours;
    return TColor((n * 37 % 256) | (n * 91 % 256) << 8 | (n * 53 % 256) << 16);
}

platform::RECT RectOf(int i)
{
    const int x = (i * 7) % (kSize - 16), y = (i * 13) % (kSize - 16);
    return {x, y, x + 16, y + 16};
}

const char16_t* const kWords[] = {u"Hamburg",  u"Findbuch", u"Verzeichnungseinheit", u"Bestand", u"Akte",
                                  u"Signatur", u"Laufzeit"};
constexpr int kWordCount = int(sizeof kWords / sizeof kWords[0]);

void BM_FillRectChangingBrush(benchmark::State& state)
{
    TOwnedPtr<TBitmap> bitmap = CreateOwned<TBitmap>();
    bitmap->SetSize(kSize, kSize);
    TCanvas* canvas = bitmap->Canvas();
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            canvas->Brush()->SetColor(ColourOf(i));
            canvas->FillRect(RectOf(i));
        }
    }
    benchmark::DoNotOptimize(bitmap->ScanLine(0));
}
BENCHMARK(BM_FillRectChangingBrush)->Unit(benchmark::kMillisecond);

void BM_FillRectChangingBrush__gdi(benchmark::State& state)
{
    platform::BITMAPINFO info{};
    info.bmiHeader = {
        sizeof(platform::BITMAPINFOHEADER), kSize, -kSize, 1, 32, platform::BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    platform::HBITMAP section =
        platform::CreateDIBSection(nullptr, &info, platform::DIB_RGB_COLORS, &bits, nullptr, 0);
    platform::HDC dc = platform::CreateCompatibleDC(nullptr);
    platform::HGDIOBJ old = platform::SelectObject(dc, section);
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            platform::HBRUSH brush = platform::CreateSolidBrush(platform::COLORREF(ColourOf(i)));
            const platform::RECT r = RectOf(i);
            platform::FillRect(dc, &r, brush);
            platform::DeleteObject(brush);
        }
    }
    benchmark::DoNotOptimize(bits);
    platform::SelectObject(dc, old);
    platform::DeleteDC(dc);
    platform::DeleteObject(section);
}
BENCHMARK(BM_FillRectChangingBrush__gdi)->Unit(benchmark::kMillisecond);

void BM_TextWidth(benchmark::State& state)
{
    TOwnedPtr<TBitmap> bitmap = CreateOwned<TBitmap>();
    bitmap->SetSize(kSize, kSize);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Font()->SetName("Arial");
    WideString words[kWordCount];
    for (int w = 0; w < kWordCount; ++w)
        words[w] = WideString(kWords[w]);
    long total = 0;
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
            total += canvas->TextWidth(words[i % kWordCount]);
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_TextWidth)->Unit(benchmark::kMillisecond);

void BM_TextWidth__GetTextExtentPoint32W(benchmark::State& state)
{
    TFont font; // the same face and size, its handle selected by hand
    font.SetName("Arial");
    platform::HDC dc = platform::CreateCompatibleDC(nullptr);
    platform::HGDIOBJ old = platform::SelectObject(dc, font.Handle());
    int lengths[kWordCount];
    for (int w = 0; w < kWordCount; ++w)
        lengths[w] = int(std::char_traits<char16_t>::length(kWords[w]));
    long total = 0;
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i) {
            platform::SIZE size{};
            platform::GetTextExtentPoint32W(dc, kWords[i % kWordCount], lengths[i % kWordCount], &size);
            total += size.cx;
        }
    benchmark::DoNotOptimize(total);
    platform::SelectObject(dc, old);
    platform::DeleteDC(dc);
}
BENCHMARK(BM_TextWidth__GetTextExtentPoint32W)->Unit(benchmark::kMillisecond);

constexpr int kDraws = 100000;
constexpr platform::COLORREF kMagenta = platform::RGB(255, 0, 255);

// A 64 x 64 surface in a memory device context, and a strip of `images` 16 x 16 images
// drawn on it: image k a square of its own colour at (4 + k % 3, 4) ... (11 + k % 3, 11)
// on magenta.
struct Scene
{
    explicit Scene(int images = 1)
    {
        platform::BITMAPINFO info{};
        info.bmiHeader = {
            sizeof(platform::BITMAPINFOHEADER), kSize, -kSize, 1, 32, platform::BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        surface = platform::CreateDIBSection(nullptr, &info, platform::DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = platform::CreateCompatibleDC(nullptr);
        old = platform::SelectObject(dc, surface);
        const int width = 16 * images;
        std::vector<std::uint32_t> pixels(std::size_t(width) * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < width; ++x) {
                const int k = x / 16, left = 4 + k % 3;
                const bool square = x % 16 >= left && x % 16 < left + 8 && y >= 4 && y < 12;
                pixels[std::size_t(y * width + x)] =
                    square ? 0xFF0000u >> (k % 3 * 8) | std::uint32_t(k) : 0xFF00FF;
            }
        image = platform::CreateBitmap(width, 16, 1, 32, pixels.data());
    }
    ~Scene()
    {
        platform::SelectObject(dc, old);
        platform::DeleteDC(dc);
        platform::DeleteObject(surface);
        platform::DeleteObject(image);
    }
    platform::HBITMAP surface, image;
    platform::HDC dc;
    platform::HGDIOBJ old;
};

void BM_ImageListDraw(benchmark::State& state)
{
    Scene scene;
    platform::HIMAGELIST list =
        platform::ImageList_Create(16, 16, platform::ILC_MASK | platform::ILC_COLOR32, 1, 1);
    platform::ImageList_AddMasked(list, scene.image, kMagenta);
    for (auto _ : state)
        for (int i = 0; i < kDraws; ++i) {
            const platform::RECT r = RectOf(i);
            platform::ImageList_Draw(list, 0, scene.dc, r.left, r.top, platform::ILD_TRANSPARENT);
        }
    benchmark::DoNotOptimize(scene.surface);
    platform::ImageList_Destroy(list);
}
BENCHMARK(BM_ImageListDraw)->Unit(benchmark::kMillisecond);

void BM_ImageListDraw__TransparentBlt(benchmark::State& state)
{
    Scene scene;
    platform::HDC source = platform::CreateCompatibleDC(nullptr);
    platform::HGDIOBJ old = platform::SelectObject(source, scene.image);
    for (auto _ : state)
        for (int i = 0; i < kDraws; ++i) {
            const platform::RECT r = RectOf(i);
            platform::TransparentBlt(scene.dc, r.left, r.top, 16, 16, source, 0, 0, 16, 16, kMagenta);
        }
    benchmark::DoNotOptimize(scene.surface);
    platform::SelectObject(source, old);
    platform::DeleteDC(source);
}
BENCHMARK(BM_ImageListDraw__TransparentBlt)->Unit(benchmark::kMillisecond);

// A tree's or a tool bar's draws: the list's 8 images in turn.
constexpr int kTurns = 8;

void BM_ImageListDrawInTurn(benchmark::State& state)
{
    Scene scene(kTurns);
    platform::HIMAGELIST list =
        platform::ImageList_Create(16, 16, platform::ILC_MASK | platform::ILC_COLOR32, kTurns, 1);
    platform::ImageList_AddMasked(list, scene.image, kMagenta);
    for (auto _ : state)
        for (int i = 0; i < kDraws; ++i) {
            const platform::RECT r = RectOf(i);
            platform::ImageList_Draw(list, i % kTurns, scene.dc, r.left, r.top, platform::ILD_TRANSPARENT);
        }
    benchmark::DoNotOptimize(scene.surface);
    platform::ImageList_Destroy(list);
}
BENCHMARK(BM_ImageListDrawInTurn)->Unit(benchmark::kMillisecond);

void BM_ImageListDrawInTurn__TransparentBlt(benchmark::State& state)
{
    Scene scene(kTurns);
    platform::HDC source = platform::CreateCompatibleDC(nullptr);
    platform::HGDIOBJ old = platform::SelectObject(source, scene.image);
    for (auto _ : state)
        for (int i = 0; i < kDraws; ++i) {
            const platform::RECT r = RectOf(i);
            platform::TransparentBlt(scene.dc, r.left, r.top, 16, 16, source, i % kTurns * 16, 0, 16, 16,
                                     kMagenta);
        }
    benchmark::DoNotOptimize(scene.surface);
    platform::SelectObject(source, old);
    platform::DeleteDC(source);
}
BENCHMARK(BM_ImageListDrawInTurn__TransparentBlt)->Unit(benchmark::kMillisecond);

// ---- dispatch ----------------------------------------------------------------------------

constexpr UINT kHandled = 10030;
int g_handled = 0;

class TBenchA : public TControl
{
public:
    explicit TBenchA(TComponent* owner) : TControl(owner) {}
    static TClass ClassInfo()
    {
        static constexpr TMessageEntry kMessages[] = {MessageHandler<&TBenchA::Handle_>(kHandled)};
        static constexpr TClassInfo kClass = {
            "TBenchA", &TControl::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }

private:
    void Handle_(TMessage& message)
    {
        ++g_handled;
        message.Result = g_handled;
    }
};

class TBenchB : public TBenchA
{
public:
    explicit TBenchB(TComponent* owner) : TBenchA(owner) {}
    static TClass ClassInfo()
    {
        static constexpr TMessageEntry kMessages[] = {MessageHandler<&TBenchB::Other_>(kHandled + 1)};
        static constexpr TClassInfo kClass = {
            "TBenchB", &TBenchA::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }

private:
    void Other_(TMessage&) {}
};

class TBenchC : public TBenchB
{
public:
    explicit TBenchC(TComponent* owner) : TBenchB(owner) {}
    static TClass ClassInfo()
    {
        static constexpr TMessageEntry kMessages[] = {MessageHandler<&TBenchC::Other_>(kHandled + 2)};
        static constexpr TClassInfo kClass = {
            "TBenchC", &TBenchB::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }

private:
    void Other_(TMessage&) {}
};

void BM_PerformTwoClassesUp(benchmark::State& state)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    TControl* control = Create<TBenchC>(owner.get());
    LRESULT total = 0;
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
            total += control->Perform(kHandled, WPARAM(i), 0);
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_PerformTwoClassesUp)->Unit(benchmark::kMillisecond);

// The plain C++ form: each class switches on the number and calls its base for the rest.
// Each override is a function of its own, as it is in a class's own source, not folded
// into its derived class's by the compiler.
struct TPlain0
{
    virtual ~TPlain0() = default;
    [[gnu::noinline]] virtual void WndProc(TMessage& message) { message.Result = 0; }
    LRESULT Perform(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        TMessage message{msg, wParam, lParam, 0};
        WndProc(message);
        return message.Result;
    }
};
struct TPlainA : TPlain0
{
    [[gnu::noinline]] void WndProc(TMessage& message) override
    {
        switch (message.Msg) {
        case kHandled:
            ++g_handled;
            message.Result = g_handled;
            return;
        default:
            TPlain0::WndProc(message);
        }
    }
};
struct TPlainB : TPlainA
{
    [[gnu::noinline]] void WndProc(TMessage& message) override
    {
        switch (message.Msg) {
        case kHandled + 1:
            return;
        default:
            TPlainA::WndProc(message);
        }
    }
};
struct TPlainC : TPlainB
{
    [[gnu::noinline]] void WndProc(TMessage& message) override
    {
        switch (message.Msg) {
        case kHandled + 2:
            return;
        default:
            TPlainB::WndProc(message);
        }
    }
};

void BM_PerformTwoClassesUp__virtualWndProc(benchmark::State& state)
{
    TPlainC plain;
    TPlain0* control = &plain;
    benchmark::DoNotOptimize(control);
    LRESULT total = 0;
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
            total += control->Perform(kHandled, WPARAM(i), 0);
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_PerformTwoClassesUp__virtualWndProc)->Unit(benchmark::kMillisecond);

// ---- alignment -------------------------------------------------------------------------

constexpr int kChildren = 200;

// Every iteration moves all 200 children: the parent's width changes by one pixel.
void BM_Align200(benchmark::State& state)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    auto* parent = Create<TWinControl>(owner.get());
    parent->SetBounds(0, 0, 400, 4000);
    parent->DisableAlign();
    for (int i = 0; i < kChildren; ++i) {
        auto* child = Create<TControl>(owner.get());
        child->SetBounds(0, i * 10, 100, 10);
        child->SetParent(parent);
        child->SetAlign(alTop);
    }
    parent->EnableAlign();
    int width = 400;
    for (auto _ : state) {
        width = width == 400 ? 401 : 400;
        parent->SetWidth(width);
    }
    benchmark::DoNotOptimize(parent->Controls(kChildren - 1)->Width());
}
BENCHMARK(BM_Align200)->Unit(benchmark::kMicrosecond);

void BM_Align200__setBounds(benchmark::State& state)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    std::vector<TControl*> children;
    for (int i = 0; i < kChildren; ++i) {
        children.push_back(Create<TControl>(owner.get()));
        children.back()->SetBounds(0, i * 10, 400, 10);
    }
    int width = 400;
    for (auto _ : state) {
        width = width == 400 ? 401 : 400;
        for (int i = 0; i < kChildren; ++i)
            children[std::size_t(i)]->SetBounds(0, i * 10, width, 10);
    }
    benchmark::DoNotOptimize(children.back()->Width());
}
BENCHMARK(BM_Align200__setBounds)->Unit(benchmark::kMicrosecond);

// The test dialog's fields and handlers again (its base), with the binary form of the
// test dialog's file as its resource (a class derived from TTestDialog would read the
// text first).
class TBinaryDialog : public VclFormsTest::TDialogBase
{
public:
    explicit TBinaryDialog(TComponent* owner) : TDialogBase(owner) {}
    static TClass ClassInfo()
    {
        static constexpr TClassInfo kClass = {"TBinaryDialog", &TDialogBase::ClassInfo,
                                              &ComponentFactory<TBinaryDialog>};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
};

constexpr int kCreations = 1000;

void BM_CreateFormFromText(benchmark::State& state)
{
    VclFormsTest::RegisterDialogControls();
    auto owner = CreateOwned<TComponent>(nullptr);
    for (auto _ : state)
        for (int i = 0; i < kCreations; ++i) {
            auto* dialog = Create<VclFormsTest::TTestDialog>(owner.get());
            benchmark::DoNotOptimize(dialog->btnOk);
            dialog->Free();
        }
    VclFormsTest::Log().clear();
}
BENCHMARK(BM_CreateFormFromText)->Unit(benchmark::kMillisecond);

void BM_CreateFormFromText__binary(benchmark::State& state)
{
    VclFormsTest::RegisterDialogControls();
    static const std::string binary = [] {
        TResourceStream text(VclFormsTest::TTestDialog::ClassInfo()->Module(), "TTestDialog");
        TMemoryStream out;
        ObjectTextToBinary(&text, &out);
        return std::string(static_cast<const char*>(out.Memory()), static_cast<std::size_t>(out.Size()));
    }();
    static const platform::ResourceData kData[] = {
        {0, platform::RT_RCDATA, binary.data(), binary.size(), u"TBINARYDIALOG"}};
    // Static, so that it lies in this program, the module of TBinaryDialog's record.
    static const platform::ResourceRegistration kRegistration(nullptr, 0, kData, 1, platform::kLangIdNeutral);
    auto owner = CreateOwned<TComponent>(nullptr);
    for (auto _ : state)
        for (int i = 0; i < kCreations; ++i) {
            auto* dialog = Create<TBinaryDialog>(owner.get());
            benchmark::DoNotOptimize(dialog->btnOk);
            dialog->Free();
        }
    VclFormsTest::Log().clear();
}
BENCHMARK(BM_CreateFormFromText__binary)->Unit(benchmark::kMillisecond);

// The application's loop: posted messages to a form's window through ProcessMessages
// with OnMessage and one TApplicationEvents listening, beside the same messages to the
// same window through PeekMessageW and DispatchMessageW.
constexpr int kPosted = 100000;
constexpr UINT kLoopMessage = platform::WM_USER + 77;

struct LoopListener : TObject
{
    int heard = 0;
    void Heard(platform::MSG& msg, bool&) { heard += msg.message == kLoopMessage; }
};

TForm* LoopForm()
{
    static TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    static TForm* form = [] {
        TForm* f = CreateNew<TForm>(owner.get());
        f->HandleNeeded();
        return f;
    }();
    return form;
}

void PostAll(platform::HWND hwnd)
{
    for (int i = 0; i < kPosted; ++i)
        platform::PostMessageW(hwnd, kLoopMessage, WPARAM(i), 0);
}

void BM_ProcessMessages(benchmark::State& state)
{
    const platform::HWND hwnd = LoopForm()->Handle();
    LoopListener listener;
    auto owner = CreateOwned<TComponent>(nullptr);
    auto* events = Create<TApplicationEvents>(owner.get());
    events->OnMessage = TMessageEvent(&listener, &LoopListener::Heard);
    Application->OnMessage = TMessageEvent(&listener, &LoopListener::Heard);
    for (auto _ : state) {
        state.PauseTiming();
        PostAll(hwnd);
        state.ResumeTiming();
        Application->ProcessMessages();
    }
    Application->OnMessage = nullptr;
    benchmark::DoNotOptimize(listener.heard);
}
BENCHMARK(BM_ProcessMessages)->Unit(benchmark::kMillisecond);

void BM_ProcessMessages__PeekMessageW(benchmark::State& state)
{
    const platform::HWND hwnd = LoopForm()->Handle();
    for (auto _ : state) {
        state.PauseTiming();
        PostAll(hwnd);
        state.ResumeTiming();
        platform::MSG msg{};
        while (platform::PeekMessageW(&msg, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::TranslateMessage(&msg);
            platform::DispatchMessageW(&msg);
        }
    }
}
BENCHMARK(BM_ProcessMessages__PeekMessageW)->Unit(benchmark::kMillisecond);

// ---- menus -----------------------------------------------------------------------------

constexpr int kMenuItems = 500;
constexpr int kMenuLevels = 5;
constexpr int kFanOut = 4;

// Depth first, four children an item, until 500 items stand in 5 levels; item i's
// short-cut is Ctrl plus a letter (Shift too for odd i).
void FillTree(TMenuItem* parent, int level, int& made)
{
    for (int i = 0; i < kFanOut && made < kMenuItems; ++i) {
        TMenuItem* item = CreateOwned<TMenuItem>(nullptr).release();
        item->SetCaption("Item");
        item->SetShortCut(TShortCut(scCtrl | (made % 2 ? scShift : 0) | ('A' + made % 26)));
        ++made;
        parent->Add(item);
        if (level + 1 < kMenuLevels)
            FillTree(item, level + 1, made);
    }
}

void BM_IsShortCut500(benchmark::State& state)
{
    TOwnedPtr<TPopupMenu> menu = CreateOwned<TPopupMenu>(nullptr);
    int made = 0;
    FillTree(menu->Items(), 0, made);
    TMessage message{platform::WM_KEYDOWN, platform::VK_F12, 0, 0};
    TWMKey key(message);
    bool found = false;
    for (auto _ : state)
        found |= menu->IsShortCut(key);
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_IsShortCut500)->Unit(benchmark::kMicrosecond);

struct PlainNode
{
    std::uint16_t shortCut = 0;
    std::vector<PlainNode> children;
};

void FillPlain(PlainNode& parent, int level, int& made)
{
    for (int i = 0; i < kFanOut && made < kMenuItems; ++i) {
        PlainNode node;
        node.shortCut = std::uint16_t(scCtrl | (made % 2 ? scShift : 0) | ('A' + made % 26));
        ++made;
        if (level + 1 < kMenuLevels)
            FillPlain(node, level + 1, made);
        parent.children.push_back(std::move(node));
    }
}

[[gnu::noinline]] const PlainNode* FindPlain(const PlainNode& parent, std::uint16_t shortCut)
{
    for (const PlainNode& node : parent.children) {
        if (node.shortCut == shortCut)
            return &node;
        if (const PlainNode* found = FindPlain(node, shortCut))
            return found;
    }
    return nullptr;
}

void BM_IsShortCut500__plainWalk(benchmark::State& state)
{
    PlainNode root;
    int made = 0;
    FillPlain(root, 0, made);
    std::uint16_t wanted = platform::VK_F12;
    benchmark::DoNotOptimize(wanted);
    bool found = false;
    for (auto _ : state)
        found |= FindPlain(root, wanted) != nullptr;
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_IsShortCut500__plainWalk)->Unit(benchmark::kMicrosecond);

constexpr int kPopupItems = 200;

AnsiString PopupCaption(int i)
{
    return AnsiString::_Format("Eintrag %d", i);
}

// A popup of 200 items "Eintrag 0" ... "Eintrag 199", its handle made.
TOwnedPtr<TPopupMenu> PopupOf200()
{
    TOwnedPtr<TPopupMenu> menu = CreateOwned<TPopupMenu>(nullptr);
    for (int i = 0; i < kPopupItems; ++i) {
        TMenuItem* item = CreateOwned<TMenuItem>(nullptr).release();
        item->SetCaption(PopupCaption(i));
        menu->Items()->Add(item);
    }
    benchmark::DoNotOptimize(menu->Handle());
    return menu;
}

void BM_PopupCaptionChange(benchmark::State& state)
{
    TOwnedPtr<TPopupMenu> menu = PopupOf200();
    TMenuItem* middle = menu->Items()->Items(kPopupItems / 2);
    const AnsiString captions[] = {"Ge\xE4ndert", PopupCaption(kPopupItems / 2)};
    int turn = 0;
    for (auto _ : state)
        middle->SetCaption(captions[turn++ % 2]);
    benchmark::DoNotOptimize(platform::GetMenuItemCount(menu->Handle()));
}
BENCHMARK(BM_PopupCaptionChange)->Unit(benchmark::kMicrosecond);

// The peer: the same handle built from nothing, every item's text made and inserted
// anew, as when which items show changes (the first item hidden and shown in turn).
void BM_PopupCaptionChange__build(benchmark::State& state)
{
    TOwnedPtr<TPopupMenu> menu = PopupOf200();
    TMenuItem* first = menu->Items()->Items(0);
    bool visible = true;
    for (auto _ : state)
        first->SetVisible(visible = !visible);
    benchmark::DoNotOptimize(platform::GetMenuItemCount(menu->Handle()));
}
BENCHMARK(BM_PopupCaptionChange__build)->Unit(benchmark::kMicrosecond);

// ---- the standard controls ---------------------------------------------------------------------

constexpr int kItems = 10000;

// A hidden top-level window for the controls to live in. Made before any control: a
// control measuring its font before the window layer has made Qt's application would
// leave the drawing layer's bare one behind.
platform::HWND HostWindow()
{
    static const platform::HWND host = platform::CreateWindowExW(
        0, u"STATIC", u"", platform::WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    return host;
}

std::string ItemText(int i)
{
    return "Verzeichnungseinheit " + std::to_string(i);
}

void BM_ListBoxAddInUpdate(benchmark::State& state)
{
    const platform::HWND host = HostWindow(); // the window layer's application first
    TOwnedPtr<TListBox> list = CreateOwned<TListBox>(nullptr);
    list->SetParentWindow(host);
    list->HandleNeeded();
    std::vector<AnsiString> texts;
    for (int i = 0; i < kItems; ++i)
        texts.emplace_back(ItemText(i).c_str());
    for (auto _ : state) {
        list->Items()->Clear();
        list->Items()->BeginUpdate();
        for (const AnsiString& text : texts)
            list->Items()->Add(text);
        list->Items()->EndUpdate();
    }
}
BENCHMARK(BM_ListBoxAddInUpdate)->Unit(benchmark::kMillisecond);

void BM_ListBoxAddInUpdate__LB_ADDSTRING(benchmark::State& state)
{
    const platform::HWND list =
        platform::CreateWindowExW(0, u"ListBox", u"",
                                  platform::WS_CHILD | platform::WS_VSCROLL | platform::LBS_HASSTRINGS |
                                      platform::LBS_NOTIFY | platform::LBS_NOINTEGRALHEIGHT,
                                  0, 0, 121, 97, HostWindow(), nullptr, nullptr, nullptr);
    std::vector<std::u16string> texts;
    for (int i = 0; i < kItems; ++i) {
        const std::string text = ItemText(i);
        texts.emplace_back(text.begin(), text.end());
    }
    for (auto _ : state) {
        platform::SendMessageW(list, platform::LB_RESETCONTENT, 0, 0);
        platform::SendMessageW(list, platform::WM_SETREDRAW, 0, 0);
        for (const std::u16string& text : texts)
            platform::SendMessageW(list, platform::LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        platform::SendMessageW(list, platform::WM_SETREDRAW, 1, 0);
        platform::InvalidateRect(list, nullptr, 1);
    }
    platform::DestroyWindow(list);
}
BENCHMARK(BM_ListBoxAddInUpdate__LB_ADDSTRING)->Unit(benchmark::kMillisecond);

// Two texts of 10,000 lines, set in turn so that each setting changes the text: the
// second's lines one character longer, as an edited text's length differs.
std::string MemoText(int variant)
{
    std::string text;
    for (int i = 0; i < kItems; ++i)
        text += ItemText(i) + std::string(std::size_t(variant + 1), 'x') + "\r\n";
    return text;
}

// The memo the two sides set: its own window, both scroll bars.
TOwnedPtr<TMemo> BenchMemo()
{
    const platform::HWND host = HostWindow(); // the window layer's application first
    TOwnedPtr<TMemo> memo = CreateOwned<TMemo>(nullptr);
    memo->SetParentWindow(host);
    memo->SetScrollBars(ssBoth);
    memo->HandleNeeded();
    return memo;
}

void BM_MemoLinesText(benchmark::State& state)
{
    TOwnedPtr<TMemo> memo = BenchMemo();
    const AnsiString texts[2] = {AnsiString(MemoText(0).c_str()), AnsiString(MemoText(1).c_str())};
    int turn = 0;
    for (auto _ : state)
        memo->Lines()->SetText(texts[turn++ & 1]);
}
BENCHMARK(BM_MemoLinesText)->Unit(benchmark::kMillisecond);

// WM_SETTEXT of the same texts straight to the same kind of memo's window.
void BM_MemoLinesText__WM_SETTEXT(benchmark::State& state)
{
    TOwnedPtr<TMemo> memo = BenchMemo();
    std::u16string texts[2];
    for (int v = 0; v < 2; ++v) {
        const std::string text = MemoText(v);
        texts[v].assign(text.begin(), text.end());
    }
    int turn = 0;
    for (auto _ : state)
        platform::SendMessageW(memo->Handle(), platform::WM_SETTEXT, 0,
                               reinterpret_cast<LPARAM>(texts[turn++ & 1].c_str()));
}
BENCHMARK(BM_MemoLinesText__WM_SETTEXT)->Unit(benchmark::kMillisecond);

// ---- actions ---------------------------------------------------------------------------

constexpr int kActions = 200;

// The handlers' work: a count, and Enabled set to what it is (no client changes).
struct UpdateCounter : TObject
{
    long long count = 0;
    void OnUpdate(TObject* sender)
    {
        ++count;
        static_cast<TCustomAction*>(sender)->SetEnabled(true);
    }
};

struct ActionForm
{
    ActionForm()
    {
        owner = CreateOwned<TComponent>(nullptr);
        form = CreateNew<TCustomForm>(owner.get());
        counter = CreateOwned<UpdateCounter>();
        TActionList* list = Create<TActionList>(form);
        for (int i = 0; i < kActions; ++i) {
            TAction* action = Create<TAction>(form);
            action->SetActionList(list);
            action->SetCaption("Aktion");
            action->OnUpdate = TNotifyEvent(counter.get(), &UpdateCounter::OnUpdate);
            actions.push_back(action);
            for (int c = 0; c < 2; ++c) {
                TControl* client = Create<TControl>(form);
                client->SetParent(form);
                client->SetAction(action);
            }
        }
    }
    TOwnedPtr<TComponent> owner;
    TCustomForm* form = nullptr;
    TOwnedPtr<UpdateCounter> counter;
    std::vector<TAction*> actions;
};

void BM_IdleUpdate200Actions(benchmark::State& state)
{
    ActionForm f;
    for (auto _ : state)
        UpdateFormActions(f.form, nullptr);
    benchmark::DoNotOptimize(f.counter->count);
}
BENCHMARK(BM_IdleUpdate200Actions)->Unit(benchmark::kMicrosecond);

void BM_IdleUpdate200Actions__handlers(benchmark::State& state)
{
    ActionForm f;
    for (auto _ : state)
        for (TAction* action : f.actions)
            action->OnUpdate(action);
    benchmark::DoNotOptimize(f.counter->count);
}
BENCHMARK(BM_IdleUpdate200Actions__handlers)->Unit(benchmark::kMicrosecond);

// ---- bevels ----------------------------------------------------------------------------

constexpr int kEdgeWidth = 75, kEdgeHeight = 25;

// A 75 x 25 memory bitmap selected into its own device context.
struct EdgeTarget
{
    EdgeTarget()
    {
        dc = platform::CreateCompatibleDC(nullptr);
        platform::HDC screen = platform::GetDC(nullptr);
        bitmap = platform::CreateCompatibleBitmap(screen, kEdgeWidth, kEdgeHeight);
        platform::ReleaseDC(nullptr, screen);
        old = platform::SelectObject(dc, bitmap);
    }
    ~EdgeTarget()
    {
        platform::SelectObject(dc, old);
        platform::DeleteObject(bitmap);
        platform::DeleteDC(dc);
    }
    platform::HDC dc = nullptr;
    platform::HBITMAP bitmap = nullptr;
    platform::HGDIOBJ old = nullptr;
};

void BM_DrawEdgeRaised(benchmark::State& state)
{
    EdgeTarget target;
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            platform::RECT r{0, 0, kEdgeWidth, kEdgeHeight};
            platform::DrawEdge(target.dc, &r, platform::EDGE_RAISED, platform::BF_RECT);
        }
    }
    benchmark::DoNotOptimize(target.bitmap);
}
BENCHMARK(BM_DrawEdgeRaised)->Unit(benchmark::kMillisecond);

// Each edge's top and left lines, then its bottom and right ones, in the system
// colours' brushes, as DrawEdge lays them.
void BM_DrawEdgeRaised__fillRectLines(benchmark::State& state)
{
    EdgeTarget target;
    const platform::HBRUSH light = platform::GetSysColorBrush(platform::COLOR_3DLIGHT);
    const platform::HBRUSH dark = platform::GetSysColorBrush(platform::COLOR_3DDKSHADOW);
    const platform::HBRUSH highlight = platform::GetSysColorBrush(platform::COLOR_BTNHIGHLIGHT);
    const platform::HBRUSH shadow = platform::GetSysColorBrush(platform::COLOR_BTNSHADOW);
    const auto edge = [&](int inset, platform::HBRUSH topLeft, platform::HBRUSH bottomRight) {
        const int l = inset, t = inset, r = kEdgeWidth - inset, b = kEdgeHeight - inset;
        const platform::RECT lines[] = {
            {l, t, r, t + 1}, {l, t, l + 1, b}, {l, b - 1, r, b}, {r - 1, t, r, b}};
        platform::FillRect(target.dc, &lines[0], topLeft);
        platform::FillRect(target.dc, &lines[1], topLeft);
        platform::FillRect(target.dc, &lines[2], bottomRight);
        platform::FillRect(target.dc, &lines[3], bottomRight);
    };
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i) {
            edge(0, light, dark);
            edge(1, highlight, shadow);
        }
    }
    benchmark::DoNotOptimize(target.bitmap);
}
BENCHMARK(BM_DrawEdgeRaised__fillRectLines)->Unit(benchmark::kMillisecond);

// A shown form of 100 panels, 10 x 10 of 40 x 20, raised or without bevels; every
// iteration paints it and all its panels again.
void PaintPanels(benchmark::State& state, TBevelCut outer)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    TCustomForm* form = CreateNew<TCustomForm>(owner.get());
    form->SetBounds(0, 0, 400, 200);
    for (int i = 0; i < 100; ++i) {
        TPanel* panel = Create<TPanel>(form);
        panel->SetBounds(i % 10 * 40, i / 10 * 20, 40, 20);
        panel->SetBevelOuter(outer);
        panel->SetCaption("");
        panel->SetParent(form);
    }
    platform::ShowWindow(form->Handle(), platform::SW_SHOWNA);
    for (auto _ : state)
        platform::RedrawWindow(form->Handle(), nullptr, nullptr,
                               platform::RDW_INVALIDATE | platform::RDW_ERASE | platform::RDW_ALLCHILDREN |
                                   platform::RDW_UPDATENOW);
}

void BM_Paint100Panels(benchmark::State& state)
{
    PaintPanels(state, bvRaised);
}
BENCHMARK(BM_Paint100Panels)->Unit(benchmark::kMicrosecond);

void BM_Paint100Panels__bvNone(benchmark::State& state)
{
    PaintPanels(state, bvNone);
}
BENCHMARK(BM_Paint100Panels__bvNone)->Unit(benchmark::kMicrosecond);

} // namespace

// ---- the grid ------------------------------------------------------------------------------

constexpr int kGridCols = 30;
constexpr int kGridRows = 40;

// Cells of 20 x 10 with no lines and nothing fixed, so that the cells are all it draws.
class TFillGrid : public TCustomGrid
{
public:
    explicit TFillGrid(TComponent* owner) : TCustomGrid(owner)
    {
        SetBorderStyle(bsNone);
        SetScrollBars(TScrollStyle::ssNone);
        SetColCount(kGridCols);
        SetRowCount(kGridRows);
        SetFixedCols(0);
        SetFixedRows(0);
        SetDefaultColWidth(20);
        SetDefaultRowHeight(10);
        SetGridLineWidth(0);
        SetOptions({});
        SetDefaultDrawing(false);
    }

protected:
    void DrawCell(int col, int row, const TRect& rect, TGridDrawState) override
    {
        Canvas()->Brush()->SetColor(ColourOf(col + row * kGridCols));
        Canvas()->FillRect(rect);
    }
};

TFillGrid* GridForm()
{
    static TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    static TFillGrid* grid = [] {
        TForm* f = CreateNew<TForm>(owner.get());
        f->SetBorderStyle(bsNone);
        f->SetBounds(0, 0, kGridCols * 20, kGridRows * 10);
        auto* g = Create<TFillGrid>(owner.get());
        g->SetParent(f);
        g->SetBounds(0, 0, kGridCols * 20, kGridRows * 10);
        f->Show();
        platform::UpdateWindow(f->Handle());
        return g;
    }();
    return grid;
}

void BM_GridRepaint(benchmark::State& state)
{
    TFillGrid* grid = GridForm();
    for (auto _ : state) {
        platform::InvalidateRect(grid->Handle(), nullptr, false);
        platform::UpdateWindow(grid->Handle());
    }
}
BENCHMARK(BM_GridRepaint)->Unit(benchmark::kMicrosecond);

void BM_GridRepaint__FillRect(benchmark::State& state)
{
    const platform::HWND hwnd = GridForm()->Handle();
    for (auto _ : state) {
        const platform::HDC dc = platform::GetDC(hwnd);
        for (int row = 0; row < kGridRows; ++row)
            for (int col = 0; col < kGridCols; ++col) {
                const platform::HBRUSH brush =
                    platform::CreateSolidBrush(platform::COLORREF(ColourOf(col + row * kGridCols)));
                const platform::RECT r{col * 20, row * 10, col * 20 + 20, row * 10 + 10};
                platform::FillRect(dc, &r, brush);
                platform::DeleteObject(brush);
            }
        platform::ReleaseDC(hwnd, dc);
    }
}
BENCHMARK(BM_GridRepaint__FillRect)->Unit(benchmark::kMicrosecond);

// ---- tool bars and tabs -------------------------------------------------------------------

constexpr int kToolButtons = 200;
constexpr int kToolBarWidth = 400;

// Every iteration changes ButtonWidth by one pixel, which lays out all 200 buttons.
void BM_ToolBarLayout200(benchmark::State& state)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    auto* bar = Create<TToolBar>(owner.get());
    bar->SetAlign(alNone);
    bar->SetEdgeBorders({});
    bar->SetBounds(0, 0, kToolBarWidth, 29);
    for (int i = 0; i < kToolButtons; ++i)
        Create<TToolButton>(owner.get())->SetParent(bar);
    int width = 23;
    for (auto _ : state) {
        width = width == 23 ? 24 : 23;
        bar->SetButtonWidth(width);
    }
    benchmark::DoNotOptimize(bar->Buttons(kToolButtons - 1)->Left());
}
BENCHMARK(BM_ToolBarLayout200)->Unit(benchmark::kMicrosecond);

// The same 200 bounds, wrapped at the same width, set on the buttons directly.
void BM_ToolBarLayout200__setBounds(benchmark::State& state)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    std::vector<TControl*> buttons;
    for (int i = 0; i < kToolButtons; ++i)
        buttons.push_back(Create<TToolButton>(owner.get()));
    int width = 23;
    for (auto _ : state) {
        width = width == 23 ? 24 : 23;
        int x = 0, y = 0;
        for (TControl* b : buttons) {
            if (x > 0 && x + width > kToolBarWidth) {
                x = 0;
                y += 22;
            }
            b->SetBounds(x, y, width, 22);
            x += width;
        }
    }
    benchmark::DoNotOptimize(buttons.back()->Left());
}
BENCHMARK(BM_ToolBarLayout200__setBounds)->Unit(benchmark::kMicrosecond);

constexpr int kTabs = 50;

// The page control's form and sheets, freed before main returns: their teardown
// measures the tabs, which needs Qt still there.
TOwnedPtr<TComponent>& PagesOwner()
{
    static TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    return owner;
}

// A shown page control of 50 sheets on four rows of tabs.
TPageControl* PagesForm()
{
    TComponent* owner = PagesOwner().get();
    static TPageControl* pages = [owner] {
        TForm* f = CreateNew<TForm>(owner);
        f->SetBorderStyle(bsNone);
        f->SetBounds(0, 0, 800, 600);
        f->Show(); // the window stand-in first: the tabs measure their texts on the screen
        auto* p = Create<TPageControl>(owner);
        p->SetParent(f);
        p->SetBounds(0, 0, 800, 120); // the rows of tabs and a small display area
        p->SetMultiLine(true);
        for (int i = 0; i < kTabs; ++i) {
            auto* sheet = Create<TTabSheet>(owner);
            sheet->SetCaption(AnsiString(("Seite " + std::to_string(i)).c_str()));
            sheet->SetPageControl(p);
        }
        p->SetActivePage(p->Pages(0));
        platform::UpdateWindow(f->Handle());
        return p;
    }();
    return pages;
}

// The page control's own painting: the frame, 50 tab edges and texts.
void BM_PaintPageControl50Tabs(benchmark::State& state)
{
    TPageControl* pages = PagesForm();
    for (auto _ : state) {
        platform::InvalidateRect(pages->Handle(), nullptr, false);
        platform::UpdateWindow(pages->Handle());
    }
}
BENCHMARK(BM_PaintPageControl50Tabs)->Unit(benchmark::kMicrosecond);

// The same 50 rectangles' edges through DrawEdge alone.
void BM_PaintPageControl50Tabs__DrawEdge(benchmark::State& state)
{
    TPageControl* pages = PagesForm();
    std::vector<platform::RECT> rects;
    for (int i = 0; i < kTabs; ++i)
        rects.push_back(pages->TabRect(i));
    const platform::HWND hwnd = pages->Handle();
    for (auto _ : state) {
        const platform::HDC dc = platform::GetDC(hwnd);
        for (platform::RECT r : rects)
            platform::DrawEdge(dc, &r, platform::EDGE_RAISED,
                               platform::BF_LEFT | platform::BF_TOP | platform::BF_RIGHT | platform::BF_SOFT);
        platform::ReleaseDC(hwnd, dc);
    }
}
BENCHMARK(BM_PaintPageControl50Tabs__DrawEdge)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const KelmarBench::RatioPair pairs[] = {{"BM_FillRectChangingBrush", "gdi", 1.3, "ms"},
                                            {"BM_TextWidth", "GetTextExtentPoint32W", 1.2, "ms"},
                                            {"BM_ImageListDraw", "TransparentBlt", 1.2, "ms"},
                                            {"BM_ImageListDrawInTurn", "TransparentBlt", 1.2, "ms"},
                                            {"BM_PerformTwoClassesUp", "virtualWndProc", 3.0, "ms"},
                                            {"BM_Align200", "setBounds", 1.5, "us"},
                                            {"BM_CreateFormFromText", "binary", 2.0, "ms"},
                                            {"BM_ProcessMessages", "PeekMessageW", 1.5, "ms"},
                                            {"BM_IsShortCut500", "plainWalk", 3.0, "us"},
                                            {"BM_PopupCaptionChange", "build", 0.1, "us"},
                                            {"BM_ListBoxAddInUpdate", "LB_ADDSTRING", 1.3, "ms"},
                                            {"BM_MemoLinesText", "WM_SETTEXT", 1.5, "ms"},
                                            {"BM_IdleUpdate200Actions", "handlers", 3.0, "us"},
                                            {"BM_GridRepaint", "FillRect", 2.0, "us"},
                                            {"BM_DrawEdgeRaised", "fillRectLines", 1.2, "ms"},
                                            {"BM_Paint100Panels", "bvNone", 2.0, "us"},
                                            {"BM_ToolBarLayout200", "setBounds", 1.5, "us"},
                                            {"BM_PaintPageControl50Tabs", "DrawEdge", 2.0, "us"}};
    const int result = KelmarBench::RunWithRatios(argc, argv, pairs);
    PagesOwner().reset();
    return result;
}
