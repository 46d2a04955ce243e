// The progress object and its form on Qt's offscreen platform, worked through the
// forms' test driver: the bar's arithmetic, the interface face, the break question
// while the operation pumps, the interrupt button's rules, the error mode and the
// form's end.
#include "ovprogressobject.h"

#include "../source/dialogs/ovvclx_formprogress.h"
#include "ovvclx_testhelpers.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <kelmar/testing/Raised.h>

#include <platform/gdi.h>
#include <platform/keyboard.h>
#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_application.h>
#include <platform/vcl/vcl_utilwindow.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Vcl;
using namespace orvBasePkg;
using orvBasePkg::Private::TfrmProgress;
using OvVclxTest::Later;
using Vcl::Testing::FormDriver;
using W = Textura::StringT<char16_t>;

// The tests look for this text with find() and expect position 0: the raised message must begin
// with it, while whatever follows is left open.
const std::string kNegativeCount = KelmarTest::AssertionHead("nCount >= 0") + "ovprogressobject";

// The receiver of the object's own events.
class Recorder : public TObject
{
public:
    // Only counts the call and requests nothing, so a test can tell a handler being called from
    // the operation being interrupted.
    void Interrupt(OvProgressObject&) { ++interrupts; }
    void ErrorRow(OvProgressObject&, const W& document, const W& detail)
    {
        // The row is kept as "document|detail", so an empty detail leaves "Dok 4711|". Each null
        // c_str() is replaced by "" because std::string cannot be built from null.
        rows.push_back(std::string(AnsiString(document).c_str() ? AnsiString(document).c_str() : "") + "|" +
                       std::string(AnsiString(detail).c_str() ? AnsiString(detail).c_str() : ""));
    }
    int interrupts = 0;
    std::vector<std::string> rows;
};

// A listener of the interface; sets the flag when `interrupt`.
class ListenerPart : public Holdwell::UnknownImplBase, public vosk::IProgressEvents
{
public:
    explicit ListenerPart(bool interrupt) : m_interrupt(interrupt) {}
    HRESULT QueryInterface_(REFIID iid, void** out) override
    {
        if (Holdwell::AnswerInterface<vosk::IProgressEvents>(iid, this, out))
            return S_OK;
        *out = nullptr;
        return E_NOINTERFACE;
    }
    void QueryInterrupt(bool& interrupt) override
    {
        // The flag is only ever raised, never lowered: a declining listener leaves it as it came
        // in, and `asked` still proves that it was consulted.
        ++asked;
        if (m_interrupt)
            interrupt = true;
    }
    int asked = 0;

private:
    bool m_interrupt;
};
using Listener = Holdwell::UnknownImplT<ListenerPart>;

class ProgressTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Application->Initialize();
        Application->ClearTerminated_();
        driver_ = std::make_unique<FormDriver>();
        driver_->RunUntilIdle();
    }
    void TearDown() override
    {
        // A progress form frees itself through the message queue, not in the object's destructor,
        // so the queue has to run dry before the check. The objects local to a test are gone by
        // then.
        driver_->RunUntilIdle();
        EXPECT_FALSE(driver_->Exists("frmProgress")) << "a progress form outlived its test";
        driver_.reset();
        Application->ProcessMessages();
    }
    std::unique_ptr<FormDriver> driver_;
};

TEST_F(ProgressTest, TheBarFollowsTheUnitsAsTheTableGives)
{
    struct Row
    {
        std::optional<std::int64_t> count; // none: no count set
        std::function<void(OvProgressObject&)> call;
        std::int64_t done;
        int bar;
    };
    // 250 of 200 units is cut to 200, and a further increase stays there. Without a count, a
    // percentage changes neither the units nor the bar, which keeps its preset 7. With 10 units,
    // 33 % gives 3 whole units, and the bar shows 30 because it follows the units and not the
    // percentage asked for. 29 % of 100 must give 29: computed as 0.29 * 100 in double it would
    // truncate to 28.
    const Row rows[] = {
        {200, [](OvProgressObject& p) { p.SetProgressUnits(50); }, 50, 25},
        {200, [](OvProgressObject& p) { p.SetProgressUnits(250); }, 200, 100},
        {200,
         [](OvProgressObject& p) {
             p.SetProgressUnits(250);
             p.IncreaseProgress(10);
         },
         200, 100},
        {0, [](OvProgressObject& p) { p.SetProgressUnits(5); }, 0, 0},
        {std::nullopt, [](OvProgressObject& p) { p.SetProgressPercent(50); }, 0, 7},
        {10, [](OvProgressObject& p) { p.SetProgressPercent(33); }, 3, 30},
        {100, [](OvProgressObject& p) { p.SetProgressPercent(29); }, 29, 29},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count ? std::to_string(*row.count) : "no count");
        OvProgressObject p(W(), nullptr);
        TfrmProgress* form = p.Form_();
        ASSERT_NE(nullptr, form);
        form->ProgressBar->SetPosition(7); // a place of its own, to see "untouched"
        if (row.count)
            p.SetUnitsCount(*row.count);
        row.call(p);
        // An object whose count was never set reports -1, which sets it apart from a count of 0.
        EXPECT_EQ(row.count ? *row.count : -1, p.GetUnitsCount());
        EXPECT_EQ(row.done, p.GetProgressUnits());
        EXPECT_EQ(row.bar, form->ProgressBar->Position());
    }
    // Until then several forms named "frmProgress" may exist, and the lookups by name below need
    // the new one alone.
    driver_->RunUntilIdle(); // the forms of the table free themselves
    OvProgressObject p(W(), nullptr);
    EXPECT_EQ("Please wait...", driver_->TextOf("frmProgress"));
    p.SetCaption(W(u"Z\u00E4hlen"));
    EXPECT_EQ(u"Z\u00E4hlen", driver_->TextOfW("frmProgress"));
    EXPECT_EQ(0u, KelmarTest::RaisedText([&] { p.SetProgressUnits(-1); }).find(kNegativeCount));
}

TEST_F(ProgressTest, TheInterfaceMapsTheRangeOntoTheUnits)
{
    Holdwell::CoPtr<vosk::IProgress> progress = CreateProgress(W(), 0);
    {
        // The identity answers the interface and nothing else.
        void* out = reinterpret_cast<void*>(1);
        // The out pointer starts as a non-null value, so the check shows that the refusal really
        // cleared it.
        EXPECT_EQ(E_NOINTERFACE, progress->QueryInterface(uuidT<vosk::IProgressEvents>::uuid(), &out));
        EXPECT_EQ(nullptr, out);
    }
    // The range is moved to start at zero: 110 - 10 gives a count of 100, and 60 - 10 gives 50
    // units done, hence a bar at 50.
    progress->SetRange(10, 110, 60);
    EXPECT_EQ(10, progress->GetMinPosition());
    EXPECT_EQ(110, progress->GetMaxPosition());
    EXPECT_EQ(60, progress->GetPosition());
    auto& form = driver_->Find<TfrmProgress>("frmProgress");
    EXPECT_EQ(50, form.ProgressBar->Position());
    EXPECT_EQ(100, form.UnitsCount());
    EXPECT_EQ(50, form.UnitsDone());
    int position = 200;
    // The position is passed by reference and written back after being cut to the range: 200 comes
    // back as 110, and -5 further down as 10.
    progress->SetPosition(position);
    EXPECT_EQ(110, position);
    EXPECT_EQ(100, form.ProgressBar->Position());
    position = -5;
    progress->SetPosition(position);
    EXPECT_EQ(10, position);
    // SetRange does not cut the position as SetPosition does: 5 lies below the minimum of 10,
    // which would make -5 units, and the assertion is raised.
    EXPECT_EQ(0u, KelmarTest::RaisedText([&] { progress->SetRange(10, 110, 5); }).find(kNegativeCount));
    progress = nullptr;
}

// The filled part of a bar: the pixels of its middle row that differ from the
// colour of its far right end (never filled below 100 %).
int FilledPixels(FormDriver& d, const std::string& path)
{
    const TRect bounds = d.BoundsOf(path);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    const std::vector<std::uint32_t> pixels = d.PixelsOf(path);
    // -1 stands for a bar too narrow or a picture too small to sample, and makes the callers'
    // "greater than 0" checks fail.
    if (width <= 4 || static_cast<int>(pixels.size()) < width * height)
        return -1;
    const std::uint32_t* row = pixels.data() + (height / 2) * width;
    // The sample is taken a little inside the right end, clear of the edge. Edge pixels of another
    // colour are counted as well, so the results serve to compare two states of one bar, not to
    // measure its fill exactly.
    const std::uint32_t empty = row[width - 3];
    return static_cast<int>(std::count_if(row, row + width, [&](std::uint32_t p) { return p != empty; }));
}

// The proof of the loop: a long operation that pumps at every update, a cancel
// asked and refused, asked and granted, then refused without asking.
TEST_F(ProgressTest, ACancelWhileTheLoopPumpsStopsTheOperation)
{
    FormDriver& d = *driver_;
    TForm* main = nullptr;
    // The progress form is centred over this form, as the position checks below compute, so its
    // bounds are fixed before the progress is created.
    Application->CreateForm(main);
    main->SetBorderStyle(bsNone);
    main->SetBounds(40, 30, 640, 480);
    main->Show();
    d.RunUntilIdle();
    {
        Later later;
        // The ticks arrive as messages at this window and are counted in `later.ticks`. The loop
        // never pumps by itself, so a tick shows that SetPosition does.
        platform::SetTimer(later.Window(), 1, 20);
        Holdwell::CoPtr<vosk::IProgress> progress = CreateProgress(W(), 500);
        auto& form = d.Find<TfrmProgress>("frmProgress");
        EXPECT_EQ("Please wait...", d.TextOf("frmProgress"));
        // The button shows although neither a listener nor a handler was added: a progress made by
        // CreateProgress asks the break question itself.
        EXPECT_TRUE(d.Visible("frmProgress.btnAbort"));
        EXPECT_EQ((main->Width() - form.Width()) / 2 + main->Left(), form.Left());
        EXPECT_EQ((main->Height() - form.Height()) / 2 + main->Top(), form.Top());

        int filledAt50 = -1, filledAt150 = -1;
        int stoppedAt = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 1; i <= 500; ++i) {
            // The post is made before SetPosition, whose pump then delivers the click. The answer
            // has to be in place before the click, since the message box opens while the click is
            // handled. With IDNO the loop goes on past 100.
            if (i == 100)
                later.Post([&] {
                    d.AnswerMessageBox("Would you like to break operation?", platform::IDNO);
                    d.Click("frmProgress.btnAbort");
                });
            // With IDYES the update of this same pass sets the interrupted state, so the check at
            // the end of the pass leaves the loop at 200.
            if (i == 200)
                later.Post([&] {
                    d.AnswerMessageBox("Would you like to break operation?", platform::IDYES);
                    d.Click("frmProgress.btnAbort");
                });
            // SetPosition may write to its argument, so it gets a copy and the loop counter stays
            // untouched.
            int position = i;
            progress->SetPosition(position);
            // The timer's tick comes through the update's pump (a generous guard
            // against a pump that never delivers it).
            while (i == 150 && later.ticks == 0 &&
                   std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
                progress->SetPosition(position);
            // The samples are taken at 50 of 500 (10 %) and 150 of 500 (30 %), where the right end
            // of the bar is still empty, as FilledPixels needs.
            if (i == 50)
                filledAt50 = FilledPixels(d, "frmProgress.ProgressBar");
            if (i == 150)
                filledAt150 = FilledPixels(d, "frmProgress.ProgressBar");
            stoppedAt = i;
            if (progress->IsInterrupted())
                break;
        }
        // The timer is stopped while its window still exists; `later` goes at the end of this
        // block, after the progress declared behind it.
        platform::KillTimer(later.Window(), 1);
        EXPECT_EQ(200, stoppedAt);
        // 200 of 500 units is 40 %: the bar stays where the operation was broken off.
        EXPECT_EQ(40, form.ProgressBar->Position());
        EXPECT_GT(later.ticks, 0);
        EXPECT_GT(filledAt50, 0);
        EXPECT_GT(filledAt150, filledAt50);
        ASSERT_EQ(2u, d.MessageBoxes().size());
        for (const auto& box : d.MessageBoxes()) {
            EXPECT_EQ(u"Attention!", box.caption);
            EXPECT_EQ(0x34u, box.style);
        }
        d.Click("frmProgress.btnAbort");
        EXPECT_EQ(2u, d.MessageBoxes().size()) << "once interrupted, a click asks nothing";
        EXPECT_TRUE(progress->IsInterrupted());
    }
    // The progress was released at the end of the block; its form frees itself here, before the
    // main form goes.
    d.RunUntilIdle();
    main->Free();
}

// Who may offer "Cancel", and what a click or Esc then does.
TEST_F(ProgressTest, TheInterruptButtonFollowsWhoCanAnswerIt)
{
    FormDriver& d = *driver_;
    struct Row
    {
        const char* name;
        bool handler;
        bool listener; // an interrupting listener
        bool escape;   // Esc in the form in place of the click
        bool shown;
        int interrupts;   // calls of OnInterrupt
        bool interrupted; // IsInterrupted afterwards
    };
    // The listener is asked first. If it interrupts, the handler is not called at all, hence 0
    // calls in the last row. A handler alone is called once, but the call by itself does not
    // interrupt the operation.
    const Row rows[] = {
        {"nobody", false, false, false, false, 0, false},
        {"a listener", false, true, false, true, 0, true},
        {"a handler only", true, false, false, true, 1, false},
        {"a handler, Esc", true, false, true, true, 1, false},
        {"a listener and a handler", true, true, false, true, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        d.RunUntilIdle(); // the form of the row before frees itself
        // The recorder is declared before the progress object and so outlives it; the object's
        // events point into the recorder.
        Recorder recorder;
        OvProgressObject p(W(), nullptr);
        Holdwell::CoPtr<vosk::IProgressEvents> listener(new Listener(true));
        if (row.handler)
            p._SetOnInterrupt(TOvProgressInterruptEvent(&recorder, &Recorder::Interrupt));
        if (row.listener)
            p.GetProgress_()->AddProgressEvents(listener);
        d.RunUntilIdle();
        EXPECT_EQ(row.shown, d.Visible("frmProgress.btnAbort"));
        if (!row.shown)
            continue;
        if (row.escape) {
            // The focus is put on the form, so that Esc is tried as a key of the form and not of
            // the button.
            d.Focus("frmProgress");
            d.PressKeys("Esc");
        } else {
            d.Click("frmProgress.btnAbort");
        }
        EXPECT_EQ(row.interrupts, recorder.interrupts);
        EXPECT_EQ(row.interrupted, p.GetProgress_()->IsInterrupted());
        EXPECT_TRUE(d.MessageBoxes().empty()) << "no AutoInterrupt, no question";
        if (row.listener) {
            p.GetProgress_()->RemoveProgressEvents(listener);
            // With the listener removed, the button stays only if a handler is left to answer it:
            // it disappears for "a listener" and stays for "a listener and a handler".
            EXPECT_EQ(row.handler, d.Visible("frmProgress.btnAbort"));
        }
    }
    // A listener that declines leaves the word to the handler.
    d.RunUntilIdle();
    Recorder recorder;
    OvProgressObject p(W(), nullptr);
    // The plain pointer is kept only to read `asked`; the CoPtr below owns the object, so the
    // pointer is good as long as that reference is held.
    auto* declining = new Listener(false);
    Holdwell::CoPtr<vosk::IProgressEvents> listener(declining);
    p.GetProgress_()->AddProgressEvents(listener);
    p._SetOnInterrupt(TOvProgressInterruptEvent(&recorder, &Recorder::Interrupt));
    d.Click("frmProgress.btnAbort");
    EXPECT_EQ(1, declining->asked);
    EXPECT_EQ(1, recorder.interrupts);
    // The listener was asked and declined, the handler was called but only counted, so the
    // operation is still running.
    EXPECT_FALSE(p.GetProgress_()->IsInterrupted());
    p.GetProgress_()->RemoveProgressEvents(listener);
}

TEST_F(ProgressTest, ErrorsKeepTheFormOpenUntilTheUserClosesIt)
{
    FormDriver& d = *driver_;
    Recorder recorder;
    // Held by pointer, so that the object can be ended in the middle of the test while its form
    // stays open.
    auto p = std::make_unique<OvProgressObject>(W(), nullptr);
    p->_SetOnErrorListDblClick(TOvProgressErrorListEvent(&recorder, &Recorder::ErrorRow));
    auto& form = d.Find<TfrmProgress>("frmProgress");
    EXPECT_EQ(bsDialog, form.BorderStyle());
    EXPECT_FALSE(d.Visible("frmProgress.pnlErrors"));
    p->ShowError(W(u"Dok 4711"), W(), W(u"Feld fehlt"));
    d.RunUntilIdle();
    EXPECT_EQ(bsSizeable, form.BorderStyle());
    EXPECT_TRUE(d.Visible("frmProgress.pnlErrors"));
    EXPECT_TRUE(d.Visible("frmProgress.btnClose"));
    ASSERT_EQ(1, form.lvwErrors->Items()->Count());
    TListItem* row = form.lvwErrors->Items()->Item(0);
    EXPECT_EQ("Feld fehlt", std::string(row->Caption().c_str()));
    // The message becomes the row's caption and the document its sub-item; the empty detail in
    // between adds no sub-item of its own.
    ASSERT_EQ(1, row->SubItems()->Count());
    EXPECT_EQ("Dok 4711", std::string(row->SubItems()->Strings(0).c_str()));
    EXPECT_TRUE(row->Focused());

    // The rectangle is taken once and used again after the object is gone; that works because the
    // form and its only row stay as they are.
    const TRect rect = row->DisplayRect(drBounds);
    d.DoubleClick("frmProgress.lvwErrors", TPoint{rect.left + 5, (rect.top + rect.bottom) / 2});
    EXPECT_EQ(std::vector<std::string>{"Dok 4711|"}, recorder.rows);

    // After an error the end of the object does not take the form along: it changes its note,
    // hides the interrupt button and waits for the user.
    p.reset();
    d.RunUntilIdle();
    ASSERT_TRUE(d.Exists("frmProgress"));
    EXPECT_EQ(
        "For your information!\r\nThe following errors occured during indexing.\r\nClick 'Close' button to "
        "proceed application.",
        d.TextOf("frmProgress.lblProgressNotes"));
    EXPECT_FALSE(d.Visible("frmProgress.btnAbort"));
    form.Close();
    d.RunUntilIdle();
    ASSERT_TRUE(d.Exists("frmProgress")) << "the may-close flag refuses Close()";
    // The handler was set through the object, which no longer exists. The form must have let go of
    // it, so the double click adds no second row.
    d.DoubleClick("frmProgress.lvwErrors", TPoint{rect.left + 5, (rect.top + rect.bottom) / 2});
    EXPECT_EQ(1u, recorder.rows.size()) << "a detached form calls nobody";
    d.Click("frmProgress.btnClose");
    d.RunUntilIdle();
    EXPECT_FALSE(d.Exists("frmProgress"));
}

// The form goes while the object lives: closed by the user in error mode, or with
// its owner. The object goes on without it.
TEST_F(ProgressTest, AFormThatWentLeavesTheObjectWorkingWithoutIt)
{
    FormDriver& d = *driver_;
    {
        OvProgressObject p(W(), nullptr);
        p.SetUnitsCount(10);
        p.ShowError(W(), W(u"x"), W(u"kaputt"));
        EXPECT_EQ(1, d.Find<TfrmProgress>("frmProgress").lvwErrors->Items()->Item(0)->SubItems()->Count())
            << "the detail only";
        // In error mode the user may close the form while the object still lives; the object must
        // then drop its pointer, as Form_() shows.
        d.Click("frmProgress.btnClose");
        d.RunUntilIdle();
        EXPECT_FALSE(d.Exists("frmProgress"));
        EXPECT_EQ(nullptr, p.Form_());
        // The 10 set above is gone with the form: without one the object reports 0, not the -1 of
        // a count never set. The calls that follow must be accepted and change nothing.
        EXPECT_EQ(0, p.GetUnitsCount());
        p.SetMessage(W(u"nobody reads this"));
        p.SetProgressUnits(5);
        p.ShowError(W(), W(), W(u"nor this"));
        p.ShowProgress(W());
        EXPECT_EQ(0, p.GetProgressUnits());
        EXPECT_EQ(0, p.GetProgress_()->GetPosition());
    }
    d.RunUntilIdle();
    TOwnedPtr<TForm> owner = CreateOwned<TForm>(nullptr);
    OvProgressObject p(owner.get(), true);
    EXPECT_TRUE(d.Exists("frmProgress"));
    // Nothing is pumped between the owner's end and the check: the object has to learn at once
    // that its form was destroyed along with the owner.
    owner.reset();
    EXPECT_EQ(nullptr, p.Form_());
    p.SetUnitsCount(3);
    EXPECT_EQ(0, p.GetUnitsCount());
}

// The message line sizes the form: the client width follows the label, never below
// the form's minimum width.
TEST_F(ProgressTest, TheMessageLineSizesTheForm)
{
    FormDriver& d = *driver_;
    OvProgressObject p(W(u"Export"), nullptr);
    auto& form = d.Find<TfrmProgress>("frmProgress");
    EXPECT_EQ("Export", d.TextOf("frmProgress"));
    EXPECT_GE(form.Width(), 390);
    // 120 wide letters make the label wider than the form's minimum, so the label and not the
    // minimum decides the width checked below.
    const std::string line(120, 'W');
    p.SetMessage(W(line.c_str()));
    EXPECT_EQ(line, d.TextOf("frmProgress.lblProgressNotes"));
    EXPECT_EQ(form.lblProgressNotes->Width() + 20, form.ClientWidth());
    EXPECT_EQ(form.pnlNotes->Height() + form.pnlInfo->Height(), form.ClientHeight());
    p.HideProgress();
    EXPECT_FALSE(d.Visible("frmProgress"));
}

} // namespace
