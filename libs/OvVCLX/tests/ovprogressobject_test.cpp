// The progress object and its form on Qt's offscreen platform, worked through the
// forms' test driver: the bar's arithmetic, the interface face, the break question
// while the operation pumps, the interrupt button's rules, the error mode and the
// form's end.
#include "ovprogressobject.h"

#include "../source/dialogs/ovvclx_formprogress.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>

#include <platform/gdi.h>
#include <platform/keyboard.h>
#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_application.h>
#include <platform/vcl/vcl_utilwindow.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Vcl;
using namespace orvBasePkg;
using orvBasePkg::Private::TfrmProgress;
using Vcl::Testing::FormDriver;
using W = Textura::StringT<char16_t>;

std::string AssertionText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

// Actions that run at the next pump of the thread's queue: a posted message to a
// hidden window of the test, so they run inside the pump of a progress update.
class Later : public TObject
{
public:
    Later() : m_hwnd(AllocateHWnd(TWndMethod(this, &Later::WndProc))) {}
    ~Later() override { DeallocateHWnd(m_hwnd); }
    void Post(std::function<void()> action)
    {
        m_actions.push_back(std::move(action));
        platform::PostMessageW(m_hwnd, platform::WM_APP, 0, 0);
    }

private:
    void WndProc(TMessage& message)
    {
        if (message.Msg != platform::WM_APP) {
            message.Result = platform::DefWindowProcW(m_hwnd, message.Msg, message.WParam, message.LParam);
            return;
        }
        std::vector<std::function<void()>> actions;
        actions.swap(m_actions);
        for (auto& action : actions)
            action();
    }
    platform::HWND m_hwnd;
    std::vector<std::function<void()>> m_actions;
};

// The receiver of the object's own events.
class Recorder : public TObject
{
public:
    void Interrupt(OvProgressObject&) { ++interrupts; }
    void ErrorRow(OvProgressObject&, const W& document, const W& detail)
    {
        rows.push_back(std::string(AnsiString(document).c_str() ? AnsiString(document).c_str() : "") + "|" +
                       std::string(AnsiString(detail).c_str() ? AnsiString(detail).c_str() : ""));
    }
    int interrupts = 0;
    std::vector<std::string> rows;
};

// A listener of the interface; sets the flag when `interrupt`.
class Listener : public Holdwell::UnknownImplBase, public vosk::IProgressEvents
{
public:
    explicit Listener(bool interrupt) : m_interrupt(interrupt) {}
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        return UnknownImplBase::QueryInterface(iid, out);
    }
    std::uint32_t AddRef() override { return UnknownImplBase::AddRef(); }
    std::uint32_t Release() override { return UnknownImplBase::Release(); }
    void Destroy_() override { delete this; }
    HRESULT QueryInterface_(REFIID iid, void** out) override
    {
        if (Holdwell::AnswerInterface<vosk::IProgressEvents>(iid, this, out))
            return S_OK;
        *out = nullptr;
        return E_NOINTERFACE;
    }
    void QueryInterrupt(bool& interrupt) override
    {
        ++asked;
        if (m_interrupt)
            interrupt = true;
    }
    int asked = 0;

private:
    bool m_interrupt;
};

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
        EXPECT_EQ(row.count ? *row.count : -1, p.GetUnitsCount());
        EXPECT_EQ(row.done, p.GetProgressUnits());
        EXPECT_EQ(row.bar, form->ProgressBar->Position());
    }
    driver_->RunUntilIdle(); // the forms of the table free themselves
    OvProgressObject p(W(), nullptr);
    EXPECT_EQ("Please wait...", driver_->TextOf("frmProgress"));
    p.SetCaption(W(u"Z\u00E4hlen"));
    EXPECT_EQ(u"Z\u00E4hlen", driver_->TextOfW("frmProgress"));
    EXPECT_NE(std::string::npos, AssertionText([&] {
                                     p.SetProgressUnits(-1);
                                 }).find("nCount >= 0\r\n\r\nFILE=ovprogressobject"));
}

TEST_F(ProgressTest, TheInterfaceMapsTheRangeOntoTheUnits)
{
    Holdwell::CoPtr<vosk::IProgress> progress = CreateProgress(W(), 0);
    {
        // The identity answers the interface and nothing else.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(E_NOINTERFACE, progress->QueryInterface(uuidT<vosk::IProgressEvents>::uuid(), &out));
        EXPECT_EQ(nullptr, out);
    }
    progress->SetRange(10, 110, 60);
    EXPECT_EQ(10, progress->GetMinPosition());
    EXPECT_EQ(110, progress->GetMaxPosition());
    EXPECT_EQ(60, progress->GetPosition());
    auto& form = driver_->Find<TfrmProgress>("frmProgress");
    EXPECT_EQ(50, form.ProgressBar->Position());
    EXPECT_EQ(100, form.UnitsCount());
    EXPECT_EQ(50, form.UnitsDone());
    int position = 200;
    progress->SetPosition(position);
    EXPECT_EQ(110, position);
    EXPECT_EQ(100, form.ProgressBar->Position());
    position = -5;
    progress->SetPosition(position);
    EXPECT_EQ(10, position);
    EXPECT_NE(std::string::npos, AssertionText([&] {
                                     progress->SetRange(10, 110, 5);
                                 }).find("nCount >= 0\r\n\r\nFILE=ovprogressobject"));
    progress = nullptr;
}

} // namespace
