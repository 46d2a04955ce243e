// The dedicated modal state with a parent form P, another form O and a modal form M:
// during M's modal loop only P is blocked, closing P cancels M, the short-cuts nobody
// takes reach M as notifications, and leaving (also by the last release) puts every
// hook back.
#include "orvbasepkg_dedicatedmodalstate.h"

#include <kelmar/testing/Raised.h>

#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_buttons_std.h>
#include <platform/vcl/vcl_classinfo.h>
#include <platform/vcl/vcl_forms.h>
#include <platform/vcl/vcl_messages.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using orvBasePkg::Create_DedicatedModalState;
using Vcl::Testing::FormDriver;

// Expected and received messages both pass through here, so they compare as text. WParam is cut to
// 32 bits on both sides alike; LParam keeps its full unsigned long because one case carries a
// form's address in it.
std::string Logged(UINT msg, WPARAM wParam, LPARAM lParam)
{
    char text[64];
    std::snprintf(text, sizeof text, "0x%X 0x%X 0x%lX", msg, unsigned(wParam),
                  static_cast<unsigned long>(lParam));
    return text;
}

// The modal form: its message table records the key notifications it is sent and
// answers them with `answer`.
class TModalForm : public TForm
{
public:
    using TForm::TForm;
    static TClass ClassInfo()
    {
        // All three notifications share one handler; the logged message number tells them apart.
        static constexpr TMessageEntry kMessages[] = {
            MessageHandler<&TModalForm::Key_>(CN_KEYDOWN),
            MessageHandler<&TModalForm::Key_>(CN_CHAR),
            MessageHandler<&TModalForm::Key_>(CM_CHILDKEY),
        };
        static constexpr TClassInfo kClass = {"TModalForm", &TForm::ClassInfo, nullptr, nullptr, {}, {}, {},
                                              {},           kMessages};
        return &kClass;
    }
    // Without this override the object would report TForm's class information, whose table lacks
    // these handlers.
    TClass ClassType() const override { return ClassInfo(); }

    std::vector<std::string> log;
    // 1 tells the sender that the key was taken, 0 that it was not.
    LRESULT answer = 1;

private:
    void Key_(TMessage& message)
    {
        log.push_back(Logged(message.Msg, message.WParam, message.LParam));
        message.Result = answer;
    }
};

// What the forms' own handlers see.
struct Handlers : TObject
{
    // One list for the handlers of all the forms, so that the order of events across forms can be
    // compared.
    std::vector<std::string> log;
    bool takeShortCut = false;

    void Click(TObject*) { log.push_back("click"); }
    void ParentClose(TObject*, TCloseAction&) { log.push_back("parent close"); }
    void ShortCut(TWMKey& message, bool& handled)
    {
        // LParam is always logged as 0 here, whatever the message carried.
        log.push_back("short-cut " + Logged(message.Msg(), message.CharCode(), 0));
        handled = takeShortCut;
    }
};

class DedicatedModalStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The forms are 300 wide and start at 0, 320 and 640, so none covers another and a click
        // on the button of frmOther lands there.
        parent_ = MakeForm<TForm>("frmParent", 0);
        // A known colour to start from, so that the change to clBtnShadow and the way back can
        // both be seen.
        parent_->SetColor(clWindow);
        parent_->OnClose = {&handlers_, &Handlers::ParentClose};
        other_ = MakeForm<TForm>("frmOther", 320);
        button_ = Create<TButton>(other_);
        button_->SetName("btn");
        button_->SetParent(other_);
        button_->SetBounds(10, 10, 80, 25);
        button_->OnClick = {&handlers_, &Handlers::Click};
        modal_ = MakeForm<TModalForm>("frmModal", 640);
        modal_->OnShortCut = {&handlers_, &Handlers::ShortCut};
        parent_->Show();
        other_->Show();
        driver_ = std::make_unique<FormDriver>();
        driver_->RunUntilIdle();
    }
    void TearDown() override
    {
        driver_.reset();
        // The owner ends all three forms and the button with them; the raw pointers below are dead
        // after this.
        owner_.reset();
        Application->ProcessMessages();
    }
    template <class T>
    T* MakeForm(const char* name, int left)
    {
        // CreateNew makes the form without looking for a form resource, which these classes do not
        // have.
        T* form = CreateNew<T>(owner_.get());
        form->SetName(name);
        form->SetBorderStyle(bsNone);
        form->SetBounds(left, 20, 300, 200);
        return form;
    }

    // Declared before owner_, so it outlives the forms whose events point to it.
    Handlers handlers_;
    TOwnedPtr<TComponent> owner_ = CreateOwned<TComponent>(nullptr);
    TForm* parent_ = nullptr;
    TForm* other_ = nullptr;
    TButton* button_ = nullptr;
    TModalForm* modal_ = nullptr;
    std::unique_ptr<FormDriver> driver_;
};

TEST_F(DedicatedModalStateTest, OnlyTheParentIsBlockedAndClosingItCancelsTheModalForm)
{
    auto state = Create_DedicatedModalState();
    state->Enter(modal_, parent_);
    // Only registered here: the function runs inside the loop that ShowModal starts below, so it
    // has to be in place before that call.
    driver_->AnswerNextModal("frmModal", [&](FormDriver& driver) {
        EXPECT_TRUE(platform::IsWindowEnabled(other_->Handle()));
        EXPECT_FALSE(platform::IsWindowEnabled(parent_->Handle()));
        EXPECT_EQ(parent_->Color(), clBtnShadow);
        EXPECT_EQ(modal_->FormStyle(), fsStayOnTop);
        // The click arriving proves that the other form really works during the loop, beyond its
        // window being enabled. The check after it shows that using that form does not unblock the
        // parent.
        driver.Click("frmOther.btn");
        EXPECT_EQ(handlers_.log, std::vector<std::string>{"click"});
        EXPECT_FALSE(platform::IsWindowEnabled(parent_->Handle()));
        // The parent's own OnClose still runs, as the "parent close" line shows, and the modal
        // loop then ends with mrCancel.
        parent_->Close(); // the driver has no close of its own
    });
    EXPECT_EQ(modal_->ShowModal(), mrCancel);
    EXPECT_EQ(handlers_.log, (std::vector<std::string>{"click", "parent close"}));
    // The state is still held and nobody called Leave, so it is the end of the modal loop that has
    // put the hooks back.
    EXPECT_EQ(parent_->OnClose, (TCloseEvent{&handlers_, &Handlers::ParentClose}));
    EXPECT_EQ(parent_->Color(), clWindow);
    EXPECT_TRUE(platform::IsWindowEnabled(parent_->Handle()));
    EXPECT_EQ(modal_->OnShortCut, (TShortCutEvent{&handlers_, &Handlers::ShortCut}));
}

TEST_F(DedicatedModalStateTest, KeysNobodyTakesReachTheModalFormAsNotifications)
{
    auto state = Create_DedicatedModalState();
    // No modal loop is needed for this test: entering hooks the form, and IsShortCut is then
    // called directly.
    state->Enter(modal_, parent_);
    struct Case
    {
        const char* what;
        UINT msg;
        WPARAM key;
        bool takenBefore; // the form's own OnShortCut takes it
        LRESULT answer;   // what the form answers the notification
        std::vector<std::string> sent;
        bool handled;
    };
    // A window message is sent on as its CN_ notification with the same parameters: WM_KEYDOWN
    // with 0x74 arrives as CN_KEYDOWN with 0x74 and 0x3F0001. A message that is already CN_KEYDOWN
    // goes on as CM_CHILDKEY, with the form's address in LParam. Nothing is sent when the form's
    // own handler takes the key or when the message is no key message.
    const Case cases[] = {
        {"a key down", platform::WM_KEYDOWN, 0x74, false, 1, {Logged(CN_KEYDOWN, 0x74, 0x3F0001)}, true},
        {"a character", platform::WM_CHAR, 'a', false, 1, {Logged(CN_CHAR, 'a', 0x3F0001)}, true},
        {"a key notification", CN_KEYDOWN, 0x74, false, 1, {Logged(CM_CHILDKEY, 0x74, LPARAM(modal_))}, true},
        {"an answer of 0", platform::WM_KEYDOWN, 0x74, false, 0, {Logged(CN_KEYDOWN, 0x74, 0x3F0001)}, false},
        {"taken by the form's own handler", platform::WM_KEYDOWN, 0x74, true, 1, {}, true},
        {"no key message", platform::WM_MOUSEMOVE, 0, false, 1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        modal_->log.clear();
        modal_->answer = c.answer;
        handlers_.takeShortCut = c.takenBefore;
        TMessage message{c.msg, c.key, 0x3F0001, 0};
        // TWMKey works on the message it is given, so an answer written through it can be read
        // from message.Result below.
        TWMKey key(message);
        EXPECT_EQ(modal_->IsShortCut(key), c.handled);
        EXPECT_EQ(modal_->log, c.sent);
        // The result carries the form's answer to the notification. If its own OnShortCut took the
        // key, the key counts as handled but the result stays 0.
        EXPECT_EQ(message.Result, c.handled && !c.takenBefore ? 1 : 0);
    }
}

TEST_F(DedicatedModalStateTest, LeavingPutsEveryHookBackAndABadEnterChangesNothing)
{
    // Taken before any state exists, as the values that every later check compares with.
    const TWndMethod windowProc = modal_->WindowProc();
    const TCloseEvent parentClose = parent_->OnClose;
    const TShortCutEvent shortCut = modal_->OnShortCut;
    auto unchanged = [&] {
        EXPECT_EQ(modal_->WindowProc(), windowProc);
        EXPECT_EQ(modal_->OnShortCut, shortCut);
        EXPECT_EQ(parent_->OnClose, parentClose);
        EXPECT_EQ(parent_->Color(), clWindow);
        EXPECT_EQ(modal_->FormStyle(), fsNormal);
    };

    auto state = Create_DedicatedModalState();
    // Leaving without having entered must do nothing, in particular not put back hooks that were
    // never saved.
    state->Leave(); // never entered
    unchanged();
    // Each null form raises its own assertion. The check afterwards shows that this happens before
    // the other, valid form is touched.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { state->Enter(nullptr, parent_); })), "pModalForm != NULL");
    EXPECT_EQ(AssertedCondition(RaisedText([&] { state->Enter(modal_, nullptr); })), "pParentForm != NULL");
    unchanged();

    state->Enter(modal_, parent_);
    // Shows that entering did replace the hooks; otherwise the comparisons after the release would
    // prove nothing.
    EXPECT_NE(modal_->WindowProc(), windowProc);
    EXPECT_NE(parent_->OnClose, parentClose);
    state = nullptr; // released while entered
    // Dropping the last reference does the work of Leave, so an owner that lets go early leaves
    // neither form hooked nor the parent blocked.
    EXPECT_EQ(modal_->WindowProc(), windowProc);
    EXPECT_EQ(modal_->OnShortCut, shortCut);
    EXPECT_EQ(parent_->OnClose, parentClose);
    EXPECT_EQ(parent_->Color(), clWindow);
    EXPECT_TRUE(platform::IsWindowEnabled(parent_->Handle()));
}

} // namespace
} // namespace OvVclxTest
