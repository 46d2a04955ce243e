// A native control inside a control of the class library: the control's window keeps
// the native control's object in its user data, and is none of the class library's.
#include "knobwork_edit.h"

#include <platform/vcl/controls.h>

#include <gtest/gtest.h>

namespace {

using namespace Vcl;

// A top-level windowed control to hold the native one.
class THost : public TWinControl
{
public:
    explicit THost(TComponent* owner) : TWinControl(owner) {}
    static TClass ClassInfo()
    {
        static constexpr TClassInfo kClass = {"TKnobworkHost", &TWinControl::ClassInfo};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }

protected:
    void CreateParams(TCreateParams& params) override
    {
        TWinControl::CreateParams(params);
        params.Style = (params.Style & ~platform::WS_CHILD) | platform::WS_POPUP;
    }
};

TEST(KnobworkInsideVclTest, TheNativeWindowIsNoneOfTheClassLibrarysControls)
{
    TOwnedPtr<THost> host = CreateOwned<THost>(nullptr);
    host->SetBounds(10, 10, 200, 100);
    auto* edit = new Knobwork::Edit;
    edit->CreateWnd(host->Handle());
    const platform::HWND window = edit->GetHandle();
    ASSERT_TRUE(window);
    EXPECT_NE(platform::GetWindowLongPtrW(window, platform::GWLP_USERDATA), 0);
    EXPECT_EQ(FindControl(window), nullptr);
    EXPECT_EQ(FindControl(host->Handle()), host.get());
    edit->Release();
}

} // namespace
