// Fonts, pens and brushes: defaults, sizes, the handles they make and share, when
// OnChange fires, and when a handle they gave up is deleted.
#include "graphics_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <thread>

namespace VclGraphicsTest {
namespace {

struct Counter : TObject
{
    int changes = 0;
    void Changed(TObject*) { ++changes; }
};

platform::LOGFONTW LogFontOf(TFont& font)
{
    platform::LOGFONTW log{};
    EXPECT_EQ(platform::GetObjectW(font.Handle(), sizeof log, &log), int(sizeof log));
    return log;
}

TEST(FontTest, DefaultsSizesStylesAndChangesAsOneTable)
{
    TFont font;
    Counter counter;
    font.OnChange = TNotifyEvent(&counter, &Counter::Changed);
    EXPECT_EQ(VclTest::Str(font.Name()), "MS Sans Serif");
    EXPECT_EQ(font.Height(), -11);
    EXPECT_EQ(font.Size(), 8);
    EXPECT_EQ(font.Charset(), 1);
    EXPECT_EQ(font.Pitch(), fpDefault);
    EXPECT_TRUE(font.Style().Empty());
    EXPECT_EQ(font.Color(), clWindowText);
    EXPECT_EQ(font.PixelsPerInch(), 96);

    TFont other;
    other.SetName("Arial");
    other.SetSize(14);
    other.SetColor(clRed);
    platform::HFONT before = nullptr;
    const struct
    {
        const char* what;
        std::function<void()> change;
        int changes; // OnChange calls of the step
        std::function<void()> check;
    } steps[] = {
        {"Size 9", [&] { font.SetSize(9); }, 1, [&] { EXPECT_EQ(font.Height(), -12); }},
        {"Size 10", [&] { font.SetSize(10); }, 1, [&] { EXPECT_EQ(font.Height(), -13); }},
        {"Height -16", [&] { font.SetHeight(-16); }, 1, [&] { EXPECT_EQ(font.Size(), 12); }},
        {"Height -11",
         [&] {
             font.SetHeight(-11);
             before = font.Handle();
         },
         1, [] {}},
        {"bold", [&] { font.SetStyle({fsBold}); }, 1,
         [&] {
             EXPECT_NE(font.Handle(), before);
             const platform::LOGFONTW log = LogFontOf(font);
             EXPECT_EQ(log.lfHeight, -11);
             EXPECT_EQ(log.lfWeight, 700);
             EXPECT_EQ(log.lfItalic, 0);
             EXPECT_EQ(std::u16string(log.lfFaceName), u"MS Sans Serif");
         }},
        {"fixed pitch", [&] { font.SetPitch(fpFixed); }, 1,
         [&] { EXPECT_EQ(LogFontOf(font).lfPitchAndFamily, 1); }},
        {"italic, underlined, struck out",
         [&] {
             font.SetStyle({fsItalic, fsUnderline, fsStrikeOut});
         },
         1,
         [&] {
             const platform::LOGFONTW log = LogFontOf(font);
             EXPECT_EQ(log.lfWeight, 400);
             EXPECT_EQ(log.lfItalic + log.lfUnderline + log.lfStrikeOut, 3);
         }},
        {"the same name", [&] { font.SetName("MS Sans Serif"); }, 0, [] {}},
        {"the same style",
         [&] {
             font.SetStyle({fsItalic, fsUnderline, fsStrikeOut});
         },
         0, [] {}},
        {"the same colour", [&] { font.SetColor(clWindowText); }, 0, [] {}},
        {"an empty name", [&] { font.SetName(""); }, 0,
         [&] { EXPECT_EQ(VclTest::Str(font.Name()), "MS Sans Serif"); }},
        {"a colour", [&] { font.SetColor(clBlue); }, 1, [] {}},
        {"Assign", [&] { font.Assign(&other); }, 1,
         [&] {
             EXPECT_TRUE(font.Equals(other));
             EXPECT_EQ(font.Size(), 14);
             EXPECT_EQ(font.Color(), clRed);
             EXPECT_EQ(font.Handle(), other.Handle());
         }},
        {"a long name", [&] { font.SetName("Abcdefghijklmnopqrstuvwxyz0123456789"); }, 1,
         [&] { EXPECT_EQ(VclTest::Str(font.Name()), "Abcdefghijklmnopqrstuvwxyz01234"); }},
    };
    for (const auto& step : steps) {
        counter.changes = 0;
        step.change();
        EXPECT_EQ(counter.changes, step.changes) << step.what;
        step.check();
    }
}

TEST(FontTest, EqualDescriptionsShareOneHandleWhateverTheirColour)
{
    TFont a, b;
    b.SetColor(clRed);
    EXPECT_EQ(a.Handle(), b.Handle());
    EXPECT_FALSE(a.Equals(b));
    b.SetStyle({fsBold});
    EXPECT_NE(a.Handle(), b.Handle());
    b.SetStyle({});
    EXPECT_EQ(a.Handle(), b.Handle());
    // A font of other pixels per inch keeps the size it is given.
    TFont large;
    large.SetPixelsPerInch(120);
    large.Assign(&a);
    EXPECT_EQ(large.Size(), 8);
    EXPECT_EQ(large.Height(), -13);
}

TEST(PenAndBrushTest, DefaultsHandlesAndTheBrushRules)
{
    TPen pen;
    EXPECT_EQ(pen.Color(), clBlack);
    EXPECT_EQ(pen.Width(), 1);
    EXPECT_EQ(pen.Style(), psSolid);
    EXPECT_EQ(pen.Mode(), pmCopy);
    pen.SetStyle(psDot);
    pen.SetColor(clBtnFace);
    platform::LOGPEN log{};
    ASSERT_EQ(platform::GetObjectW(pen.Handle(), sizeof log, &log), int(sizeof log));
    EXPECT_EQ(log.lopnStyle, UINT(platform::PS_DOT));
    EXPECT_EQ(log.lopnColor, 0xF0F0F0u);
    Counter counter;
    pen.OnChange = TNotifyEvent(&counter, &Counter::Changed);
    pen.SetWidth(-3); // ignored
    pen.SetWidth(1);
    pen.SetMode(pmCopy);
    EXPECT_EQ(counter.changes, 0);
    pen.SetMode(pmXor);
    pen.SetWidth(2);
    EXPECT_EQ(counter.changes, 2);

    TBrush brush;
    EXPECT_EQ(brush.Color(), clWhite);
    EXPECT_EQ(brush.Style(), bsSolid);
    const auto logBrush = [&] {
        platform::LOGBRUSH lb{};
        EXPECT_EQ(platform::GetObjectW(brush.Handle(), sizeof lb, &lb), int(sizeof lb));
        return lb;
    };
    brush.SetColor(clBlue);
    brush.SetStyle(bsDiagCross);
    EXPECT_EQ(logBrush().lbStyle, platform::BS_HATCHED);
    EXPECT_EQ(logBrush().lbHatch, ULONG_PTR(platform::HS_DIAGCROSS));
    EXPECT_EQ(logBrush().lbColor, 0xFF0000u);
    // A clear brush is white; a colour makes it solid again.
    brush.SetStyle(bsClear);
    EXPECT_EQ(brush.Color(), clWhite);
    EXPECT_EQ(logBrush().lbStyle, platform::BS_NULL);
    brush.SetColor(clYellow);
    EXPECT_EQ(brush.Style(), bsSolid);
    // A pattern: the brush's own copy, white and solid.
    TOwnedPtr<TBitmap> pattern = Filled(2, 2, clRed);
    brush.SetBitmap(pattern.get());
    pattern->Canvas()->SetPixels(0, 0, clBlack);
    ASSERT_NE(brush.Bitmap(), nullptr);
    EXPECT_NE(brush.Bitmap(), pattern.get());
    EXPECT_EQ(PixelAt(*brush.Bitmap(), 0, 0), 0xFF0000u);
    EXPECT_EQ(brush.Color(), clWhite);
    EXPECT_EQ(logBrush().lbStyle, platform::BS_PATTERN);
    TBrush copy;
    copy.Assign(&brush);
    ASSERT_NE(copy.Bitmap(), nullptr);
    EXPECT_NE(copy.Bitmap(), brush.Bitmap());
    brush.SetBitmap(nullptr);
    EXPECT_EQ(brush.Bitmap(), nullptr);
    EXPECT_EQ(logBrush().lbStyle, platform::BS_SOLID);
}

TEST(GraphicsObjectsTest, AHandleGivenUpIsDeletedOnceNothingSelectsIt)
{
    TPen pen;
    pen.SetColor(clMaroon); // a description no other pen of the program has
    platform::HPEN first = pen.Handle();
    platform::HDC dc = platform::CreateCompatibleDC(nullptr);
    platform::HGDIOBJ stock = platform::SelectObject(dc, first);
    pen.SetColor(clOlive);
    EXPECT_EQ(platform::GetObjectType(first), platform::OBJ_PEN); // still selected
    platform::SelectObject(dc, stock);
    platform::DeleteDC(dc);
    pen.SetColor(clNavy); // the next release deletes what waits
    EXPECT_EQ(platform::GetObjectType(first), 0u);

    // A canvas deselects a changed object before the object lets go of it.
    TOwnedPtr<TBitmap> bitmap = Filled(2, 2, clWhite);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetColor(clTeal);
    canvas->FillRect(Rect(0, 0, 1, 1));
    platform::HBRUSH used = canvas->Brush()->Handle();
    canvas->Brush()->SetColor(clPurple);
    EXPECT_EQ(platform::GetObjectType(used), 0u);
    EXPECT_FALSE(canvas->Brush()->HandleAllocated());
}

TEST(GraphicsObjectsTest, ManyDescriptionsHeldAtOnceKeepTheirOwnHandlesAndShareEqualOnes)
{
    // Hundreds of pens alive together, each of a colour no other pen of the program
    // has, then as many again of the same colours, which change over to their
    // neighbours' colours one by one.
    constexpr int kPens = 300;
    const auto colourOf = [](int i) { return TColor(0x3A0000 + i * 7); };
    const auto colourOfHandle = [](platform::HPEN handle) {
        platform::LOGPEN log{};
        EXPECT_EQ(platform::GetObjectW(handle, sizeof log, &log), int(sizeof log));
        return TColor(log.lopnColor);
    };
    std::vector<std::unique_ptr<TPen>> first, second;
    std::set<platform::HPEN> handles;
    for (int i = 0; i < kPens; ++i) {
        first.push_back(std::make_unique<TPen>());
        first.back()->SetColor(colourOf(i));
        handles.insert(first.back()->Handle());
    }
    EXPECT_EQ(handles.size(), std::size_t(kPens));
    for (int i = 0; i < kPens; ++i) {
        second.push_back(std::make_unique<TPen>());
        second.back()->SetColor(colourOf(i));
        ASSERT_EQ(second[i]->Handle(), first[i]->Handle()) << i;
    }
    for (int i = 0; i < kPens; ++i) {
        second[i]->SetColor(colourOf((i + 1) % kPens));
        EXPECT_EQ(second[i]->Handle(), first[(i + 1) % kPens]->Handle()) << i;
        EXPECT_EQ(colourOfHandle(first[i]->Handle()), colourOf(i)) << i;
    }
    // The first pens go; the second ones keep their colours and make handles anew.
    for (int i = kPens - 1; i >= 0; --i)
        first[i].reset();
    for (int i = 0; i < kPens; ++i)
        EXPECT_EQ(colourOfHandle(second[i]->Handle()), colourOf((i + 1) % kPens)) << i;

    // A pen held alone runs through colours among all those others: each time the
    // description and the handle are its new colour's, and the handles it gave up go.
    TPen alone;
    platform::HPEN before = nullptr;
    for (int i = 0; i < 2 * kPens; ++i) {
        alone.SetColor(TColor(0x5B0000 + i * 3));
        if (before) {
            ASSERT_EQ(platform::GetObjectType(before), 0u) << i;
        }
        ASSERT_EQ(alone.Color(), TColor(0x5B0000 + i * 3));
        before = alone.Handle();
        ASSERT_EQ(colourOfHandle(before), TColor(0x5B0000 + i * 3)) << i;
    }
    // It meets the colour of one of the second pens: now they share.
    alone.SetColor(colourOf(5));
    EXPECT_EQ(alone.Handle(), second[4]->Handle());
}

TEST(GraphicsObjectsConcurrencyTest, ObjectsOfSharedDescriptionsOnSeveralThreads)
{
    // Each thread makes and changes its own objects; their descriptions, and so the
    // handles they share, are the same on every thread.
    const auto work = [] {
        for (int i = 0; i < 200; ++i) {
            TFont font;
            font.SetSize(8 + i % 4);
            TPen pen;
            pen.SetColor(TColor(i % 3));
            TBrush brush;
            brush.SetColor(TColor(i % 5));
            if (!font.Handle() || !pen.Handle() || !brush.Handle())
                ADD_FAILURE() << "no handle";
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    TFont a, b;
    EXPECT_EQ(a.Handle(), b.Handle());
}

} // namespace
} // namespace VclGraphicsTest
