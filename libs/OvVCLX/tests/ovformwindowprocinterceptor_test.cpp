// The form's window-procedure interceptors: what they see, the chain of several,
// their unhooking in and out of order, and the cases that hook nothing.
#include "ovformwindowprocinterceptor.h"

#include "ovvclx_testhelpers.h"

#include <platform/vcl/forms.h>
#include <platform/vcl/vcl_application.h>
#include <platform/vcl/vcl_registry.h>
#include <platform/vcl/vcl_typinfo.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vcl;
using namespace orvBasePkg;

// WM_APP starts the range that Windows leaves to an application's private messages, so no system
// message arrives under this number and the log holds just what SendProbe sent.
constexpr unsigned kProbe = platform::WM_APP + 7;

using Log = std::vector<std::string>;

// The receiver of one interceptor's OnMessage: it logs the probe under its name.
class Probe : public TObject
{
public:
    // The log is held by reference and must outlive the probe.
    Probe(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    // Logging leaves handled alone, so a probe message travels on to the next interceptor in the
    // chain. WM_CLOSE is stopped here while keepOpen is set.
    void OnMessage(TMessage& message, bool& handled)
    {
        if (message.Msg == kProbe)
            m_log.push_back(m_name);
        if (message.Msg == platform::WM_CLOSE && keepOpen)
            handled = true;
    }
    bool keepOpen = false;

private:
    Log& m_log;
    std::string m_name;
};

// An interceptor that logs its own end, and one that unhooks itself at the first
// probe, passing it on.
class EndLogging : public TOvFormWindowProcInterceptor
{
public:
    EndLogging(TComponent* owner, Log& log, std::string name)
        : TOvFormWindowProcInterceptor(owner), m_log(log), m_name(std::move(name))
    {}
    // The log entry is written before the base call, so Attached() gives the state in which
    // destruction begins and not what the base makes of it.
    void BeforeDestruction() override
    {
        m_log.push_back("end " + m_name + (Attached() ? " attached" : " detached"));
        TOvFormWindowProcInterceptor::BeforeDestruction();
    }

protected:
    // Attached() is read on both sides of the base call, so "unhook" is logged just for the
    // notification that really took the interceptor off the form. Notifications that change
    // nothing leave no trace.
    void Notification(TComponent* component, TOperation operation) override
    {
        const bool was = Attached();
        TOvFormWindowProcInterceptor::Notification(component, operation);
        if (was && !Attached())
            m_log.push_back("unhook " + m_name);
    }

private:
    Log& m_log;
    std::string m_name;
};

class SelfUnhooking : public TOvCustomFormWindowProcInterceptor
{
public:
    SelfUnhooking(TComponent* owner, Log& log) : TOvCustomFormWindowProcInterceptor(owner), m_log(log) {}

protected:
    void FormWindowProc(TMessage& message, bool& handled) override
    {
        if (message.Msg != kProbe)
            return;
        m_log.push_back("self");
        // The message is passed down while the interceptor is still in the chain. Setting handled
        // afterwards keeps it from being passed on a second time, which would log "below" twice
        // for one probe. Detaching comes last, when the previous method is no longer needed.
        DoPrevFormWindowProc(message);
        handled = true;
        DetachFormWindowProc();
    }

private:
    Log& m_log;
};

class InterceptorTest : public testing::Test
{
protected:
    InterceptorTest()
    {
        form = CreateOwned<TForm>(nullptr);
        // Taken before anything is hooked, this is the method that the tests expect to find again
        // once the last interceptor is gone.
        own = form->WindowProc();
        form->Show();
    }
    // The body runs before the members are destroyed, so waiting messages are still handled with
    // the form, the probes and the log alive.
    ~InterceptorTest() override { Application->ProcessMessages(); }

    // Hooks a new interceptor to the form and hands its receiver back through probe. The form owns
    // the interceptor and the fixture owns the receiver; the unique_ptr keeps the receiver's
    // address steady when the vector grows, which matters because the event holds that address.
    TOvFormWindowProcInterceptor* Hook(const char* name, Probe*& probe)
    {
        probes.push_back(std::make_unique<Probe>(log, name));
        probe = probes.back().get();
        auto* interceptor = Create<TOvFormWindowProcInterceptor>(form.get());
        interceptor->OnMessage = TOvFormMessageEvent(probe, &Probe::OnMessage);
        return interceptor;
    }
    // SendMessageW returns after the window procedure has run, so the log can be compared at once
    // without a message loop.
    void SendProbe() { platform::SendMessageW(form->Handle(), kProbe, 0, 0); }

    // The order of declaration counts: members are destroyed from the last to the first, so the
    // form and the interceptors it owns go before the probes and the log they point to.
    Log log;
    std::vector<std::unique_ptr<Probe>> probes;
    TOwnedPtr<TForm> form;
    TWndMethod own;
};

TEST_F(InterceptorTest, AHandledCloseKeepsTheFormOpen)
{
    Probe* probe = nullptr;
    TOvFormWindowProcInterceptor* interceptor = Hook("a", probe);
    EXPECT_TRUE(interceptor->Attached());
    probe->keepOpen = true;
    platform::SendMessageW(form->Handle(), platform::WM_CLOSE, 0, 0);
    EXPECT_TRUE(form->Visible());
    probe->keepOpen = false;
    platform::SendMessageW(form->Handle(), platform::WM_CLOSE, 0, 0);
    EXPECT_FALSE(form->Visible()) << "passed on, the form's own Close hides it";
}

TEST_F(InterceptorTest, TwoInterceptorsSeeEachMessageLastHookedFirst)
{
    Probe* a = nullptr;
    Probe* b = nullptr;
    Hook("a", a);
    Hook("b", b);
    SendProbe();
    // The second probe shows that passing a message on does not disturb the order of the chain.
    SendProbe();
    EXPECT_EQ((Log{"b", "a", "b", "a"}), log);
}

TEST_F(InterceptorTest, TheFormsEndUnhooksThemLastInFirst)
{
    auto* a = Create<EndLogging>(form.get(), log, "a");
    auto* b = Create<EndLogging>(form.get(), log, "b");
    // A local receiver is enough here because the form, and with it both interceptors, ends before
    // this function does.
    Probe probe(log, "probe");
    a->OnMessage = b->OnMessage = TOvFormMessageEvent(&probe, &Probe::OnMessage);
    form.reset();
    // Both are unhooked before either is destroyed, b first because it was hooked last. Each then
    // reports "detached" at its own end.
    EXPECT_EQ((Log{"unhook b", "unhook a", "end b detached", "end a detached"}), log);
}

TEST_F(InterceptorTest, DetachingTwiceRestoresOnce)
{
    Probe* probe = nullptr;
    TOvFormWindowProcInterceptor* interceptor = Hook("a", probe);
    interceptor->DetachFormWindowProc();
    EXPECT_FALSE(interceptor->Attached());
    EXPECT_TRUE(form->WindowProc() == own);
    auto* second = Create<TOvFormWindowProcInterceptor>(form.get());
    // The second interceptor's method is now the form's. If the first one's repeated detach wrote
    // its saved method back, it would cut the second out of the chain.
    const TWndMethod secondsMethod = form->WindowProc();
    interceptor->DetachFormWindowProc();
    EXPECT_TRUE(form->WindowProc() == secondsMethod) << "a second detach restores nothing";
    SendProbe();
    EXPECT_TRUE(log.empty()) << "the unhooked interceptor sees nothing";
    second->DetachFormWindowProc();
    EXPECT_TRUE(form->WindowProc() == own);
}

TEST_F(InterceptorTest, ADescendantUnhooksItselfInItsHook)
{
    Probe* below = nullptr;
    Hook("below", below);
    // Hooked after "below", it sits in front of it and gets the first probe before it.
    auto* self = Create<SelfUnhooking>(form.get(), log);
    SendProbe();
    EXPECT_FALSE(self->Attached());
    SendProbe();
    // The first probe gives "self" and, through the explicit pass, "below"; the second finds the
    // chain without self and gives "below" alone.
    EXPECT_EQ((Log{"self", "below", "below"}), log) << "passed on once, then out of the chain";
}

TEST_F(InterceptorTest, NothingIsHookedAtDesignTimeOrWithoutAForm)
{
    form->SetDesigning(true);
    auto* designed = Create<TOvFormWindowProcInterceptor>(form.get());
    EXPECT_FALSE(designed->Attached());
    EXPECT_TRUE(form->WindowProc() == own);
    // Design mode has to end here, because the nested interceptor further down is expected to hook
    // this same form.
    form->SetDesigning(false);

    // A data module of no form.
    TOwnedPtr<TComponent> module = CreateOwned<TComponent>(nullptr);
    auto* stray = Create<TOvFormWindowProcInterceptor>(module.get());
    EXPECT_FALSE(stray->Attached());
    EXPECT_EQ(nullptr, stray->GetForm_());
    stray->DetachFormWindowProc(); // nothing to do, nothing raised

    // Owned by a component the form owns, it finds the form.
    auto* nested = Create<TOvFormWindowProcInterceptor>(Create<TComponent>(form.get()));
    EXPECT_TRUE(nested->Attached());
    EXPECT_EQ(form.get(), nested->GetForm_());
}

// Freed out of order: the chain closes over the gap and the form keeps reaching its
// own method through the interceptor left.
TEST_F(InterceptorTest, FreeingTheFirstOfTwoLeavesTheSecondInTheChain)
{
    Probe* a = nullptr;
    Probe* b = nullptr;
    TOvFormWindowProcInterceptor* first = Hook("a", a);
    TOvFormWindowProcInterceptor* second = Hook("b", b);
    first->Free();
    // The second interceptor had the first one's method as its previous one. After the first is
    // freed it must hold the form's own method, or the next message would go to a destroyed
    // object.
    EXPECT_TRUE(second->PrevFormWindowProc() == own);
    SendProbe();
    EXPECT_EQ((Log{"b"}), log);
    platform::SendMessageW(form->Handle(), platform::WM_CLOSE, 0, 0);
    EXPECT_FALSE(form->Visible()) << "the form's own method still answers";
    second->Free();
    EXPECT_TRUE(form->WindowProc() == own);
    // With both gone the probe reaches no receiver, so the log still holds the single "b" from
    // before.
    SendProbe();
    EXPECT_EQ((Log{"b"}), log);
}

TEST(InterceptorClassTest, ThePaletteAndThePublishedEvent)
{
    EXPECT_EQ("orv Sys", OvVclxTest::PalettePage(TOvFormWindowProcInterceptor::ClassInfo()));
    // A handler can be stored in a form file just for a published event, so the property must be
    // found by its name.
    EXPECT_NE(nullptr, GetPropInfo(TOvFormWindowProcInterceptor::ClassInfo(), "OnMessage"));
}

} // namespace
