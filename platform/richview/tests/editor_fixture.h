// An editor on a shown top-level window of its own, with recording handlers, and the
// typing through SendInput.
#pragma once

#include "platform/richview/rvedit.h"
#include "platform/richview/rvlinear.h"

#include "platform/clipboard.h"
#include "platform/gdi.h"
#include "platform/keyboard.h"
#include "platform/winuser.h"

#include "editor_scene.h"
#include "winuser_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RichViewTest {

using namespace RichView;

using TTestEditor = RichViewScene::TPopupEditor;

// Counts the events and answers what the test asks.
class TRecorder : public Vcl::TObject
{
public:
    // Plain counters, so a test can check how often an event came as well as whether it came.
    int changes = 0, caretMoves = 0, selects = 0, textStyleChanges = 0;
    bool canEdit = true;
    // Directions are kept as int, so a test compares them with a plain vector such as
    // {int(rvdLeft), int(rvdDown)}.
    std::vector<int> getOuts, jumps;
    std::vector<std::string> conversions; // "style applied"
    // Not owned. Bold reads it, so it has to be set before the first style conversion; SetUp does
    // so.
    TRVStyle* sheet = nullptr;

    void Change(Vcl::TObject*) { ++changes; }
    void CaretMove(Vcl::TObject*) { ++caretMoves; }
    void Select(Vcl::TObject*) { ++selects; }
    void TextStyleChanged(Vcl::TObject*) { ++textStyleChanges; }
    // While canEdit is false this answers every OnChanging with a refusal, which is how the tests
    // provoke a rejected edit.
    void Changing(Vcl::TObject*, bool& edit) { edit = canEdit; }
    void GetOut(Vcl::TObject*, TRVGetOutDirection d) { getOuts.push_back(static_cast<int>(d)); }
    void Jump(Vcl::TObject*, int id) { jumps.push_back(id); }
    // A bold copy of the style, found or added.
    void Bold(Vcl::TObject*, int styleNo, int, bool applied, int& newStyleNo)
    {
        conversions.push_back(std::to_string(styleNo) + (applied ? " text" : " caret"));
        // The search needs a complete font to compare with, so the copy is built in a temporary
        // one that belongs to no sheet and goes at the end of the call.
        auto probe = Vcl::CreateOwned<TFontInfo>(nullptr);
        probe->Assign(sheet->TextStyles()->Items(styleNo));
        probe->SetStyle(probe->Style() + Vcl::TFontStyles{Vcl::fsBold});
        newStyleNo = sheet->TextStyles()->FindSuchStyle(styleNo, probe.get(), RVAllFontInfoProperties);
        // Adding only on a failed search keeps the sheet from growing: converting styles 0 and 1
        // adds 2 and 3, and converting the same text again adds nothing.
        if (newStyleNo < 0) {
            sheet->TextStyles()->Add()->Assign(probe.get());
            newStyleNo = sheet->TextStyles()->Count() - 1;
        }
    }
    void ParaConversion(Vcl::TObject*, int styleNo, int, bool applied, int& newStyleNo)
    {
        conversions.push_back(std::to_string(styleNo) + (applied ? " text" : " caret"));
        // Style 1 is the paragraph style SetUp adds, so the answer is a valid index whatever was
        // asked.
        newStyleNo = 1;
    }
};

// What PaintTo draws at (x, y) of a width x height bitmap (0x00RRGGBB, top row first).
inline std::vector<std::uint32_t> PaintToPixels(TCustomRichView* rv, int width, int height, int x, int y)
{
    platform::HDC screen = platform::GetDC(nullptr);
    platform::HDC dc = platform::CreateCompatibleDC(screen);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and a bitmap
    // compatible with it would be monochrome too.
    platform::HBITMAP bitmap = platform::CreateCompatibleBitmap(screen, width, height);
    platform::HGDIOBJ old = platform::SelectObject(dc, bitmap);
    rv->PaintTo(dc, x, y);
    // GetDIBits requires that the bitmap is not selected into a DC, and DeleteObject fails on a
    // selected one, so the old object goes back first.
    platform::SelectObject(dc, old);
    platform::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height asks for top-down rows, so the pixel at (x, y) is bits[y * width + x].
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> bits(static_cast<std::size_t>(width * height));
    platform::GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), bits.data(), &info,
                        platform::DIB_RGB_COLORS);
    platform::DeleteObject(bitmap);
    platform::DeleteDC(dc);
    platform::ReleaseDC(nullptr, screen);
    // The top byte of a 32-bit RGB pixel carries no colour, so it is cleared before values are
    // compared.
    for (auto& b : bits)
        b &= 0xFFFFFF;
    return bits;
}

inline void RunQueue()
{
    platform::MSG msg{};
    while (Vcl::ProcessMessage(msg)) {
    }
}

// SetUp leaves the editor hidden and unformatted. A test adds its items and then calls Format for
// direct calls, or Show when it sends keys or clicks.
class EditorTest : public ::testing::Test
{
protected:
    static constexpr int kX = 100, kY = 100;

    void SetUp() override
    {
        platform::SetClipboardBackend(platform::CreateMemoryClipboardBackend());
        TFontInfo* link = sheet_->TextStyles()->Add(); // 1: a jump
        link->SetJump(true);
        link->SetBackColor(0x00E0E0E0);
        link->SetHoverBackColor(0x0000FF00);
        sheet_->ParaStyles()->Add();                                        // 1
        TRVListLevel* level = sheet_->ListStyles()->Add()->Levels()->Add(); // 0
        // With the format below, the second numbered paragraph gets the marker text "2.".
        level->SetListType(rvlstDecimal);
        level->SetFormatString("%0:s.");
        level->SetLeftIndent(24);
        rec_->sheet = sheet_;
        ed_->SetStyle(sheet_);
        ed_->SetVScrollVisible(false);
        ed_->SetBounds(kX, kY, 200, 100);
        ed_->OnChange = {rec_.get(), &TRecorder::Change};
        ed_->OnCaretMove = {rec_.get(), &TRecorder::CaretMove};
        ed_->OnSelect = {rec_.get(), &TRecorder::Select};
        ed_->OnChanging = {rec_.get(), &TRecorder::Changing};
        ed_->OnCaretGetOut = {rec_.get(), &TRecorder::GetOut};
        ed_->OnJump = {rec_.get(), &TRecorder::Jump};
        ed_->OnStyleConversion = {rec_.get(), &TRecorder::Bold};
        ed_->OnParaStyleConversion = {rec_.get(), &TRecorder::ParaConversion};
    }
    void TearDown() override
    {
        // Destroys the editor while its recorder still exists: rec_ is declared last and would
        // otherwise go first, leaving the handlers pointing at a dead object.
        form_.reset();
        WinTest::Pump();
        // The setting is global, so a test that changed it must not pass its value on to the next
        // one.
        RVSetCharsPerLineBreak(1);
    }
    // Synthesized keys go to the window with the focus, so this has to run before Type or
    // TypeText.
    void Show()
    {
        platform::ShowWindow(ed_->Handle(), platform::SW_SHOWNA);
        platform::SetFocus(ed_->Handle());
        ed_->Format();
        WinTest::Pump();
        RunQueue();
    }
    // The modifier is held around the tap, and the queue is run before returning, so the caller
    // can check results at once.
    static void Type(int vk, int modifier = 0)
    {
        if (modifier)
            WinTest::Key(modifier, true);
        WinTest::Tap(vk);
        if (modifier)
            WinTest::Key(modifier, false);
        RunQueue();
    }
    // Letters typed as their keys.
    static void TypeText(const std::string& text)
    {
        // Letter key codes equal the capitals: 'b' gives 98 - 97 + 65 = 66. Passed unchanged, 'a'
        // (0x61) would be the numeric pad's 1 key.
        for (char c : text)
            Type(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    void Reset()
    {
        rec_->changes = rec_->caretMoves = rec_->selects = rec_->textStyleChanges = 0;
        rec_->getOuts.clear();
        rec_->jumps.clear();
        rec_->conversions.clear();
    }
    // A leading "|" marks an item that starts a paragraph, except the first item. Two paragraphs
    // give {"ab", "|cd"}, two items of one paragraph {"ab", "cd"}.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < ed_->ItemCount(); ++i) {
            const AnsiString t = ed_->GetItemText(i);
            texts.push_back((ed_->IsParaStart(i) && i > 0 ? "|" : "") +
                            std::string(t.Length() ? t.c_str() : "", static_cast<std::size_t>(t.Length())));
        }
        return texts;
    }
    std::vector<std::uint32_t> Pixels() { return WinTest::Pixels(ed_->Handle()); }
    std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y)
    {
        return pixels[static_cast<std::size_t>(y * ed_->ClientWidth() + x)];
    }

    // Declared first, since the initializers of the sheet and the editor use it as their owner.
    // Both raw pointers dangle once it is reset.
    Vcl::TOwnedPtr<Vcl::TComponent> form_ = Vcl::CreateOwned<Vcl::TComponent>(nullptr);
    TRVStyle* sheet_ = Vcl::Create<TRVStyle>(form_.get());
    TTestEditor* ed_ = Vcl::Create<TTestEditor>(form_.get());
    Vcl::TOwnedPtr<TRecorder> rec_ = Vcl::CreateOwned<TRecorder>();
};

} // namespace RichViewTest
