// A shown borderless form on the class library's face colour for the tests of the
// library's concrete controls, with the forms' test driver and one event log.
#pragma once

#include "ovstandardcontrolbase.h"

#include "winuser_test_util.h"

#include <platform/vcl/forms.h>
#include <platform/vcl/testing.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace OvVclxTest {

class ControlFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Vcl::Application->Initialize();
        Vcl::Application->ClearTerminated_();
        form_ = Vcl::CreateOwned<Vcl::TForm>(nullptr);
        form_->SetName("frm");
        form_->SetBorderStyle(Vcl::bsNone);
        form_->SetColor(Vcl::clBtnFace);
        form_->SetBounds(20, 20, 300, 200);
        form_->Show();
        driver_ = std::make_unique<Vcl::Testing::FormDriver>();
        driver_->RunUntilIdle();
    }
    void TearDown() override
    {
        driver_.reset();
        form_.reset();
        Vcl::Application->ProcessMessages();
    }
    // A control of class T named `name` on the form at (x, y, width, height).
    template <class T>
    T* Place(const char* name, int x, int y, int width, int height)
    {
        T* control = Vcl::Create<T>(form_.get());
        control->SetName(name);
        control->SetParent(form_.get());
        control->SetBounds(x, y, width, height);
        driver_->RunUntilIdle();
        return control;
    }
    // A pixel (0x00RRGGBB) at (x, y) of the borderless control's window as the screen
    // shows it, the native control and its own child windows painted now.
    std::uint32_t NativePixel(orvBasePkg::TOvStandardControlBase* control, int x, int y)
    {
        driver_->RunUntilIdle();
        const platform::HWND wnd = control->Handle();
        platform::UpdateWindow(control->GetControlWindowHandle());
        platform::RECT r;
        platform::GetWindowRect(wnd, &r);
        const std::vector<std::uint32_t> pixels = WinTest::Composed(wnd);
        return pixels.at(std::size_t(y) * std::size_t(r.right - r.left) + std::size_t(x));
    }
    // Event handlers that append to log.
    struct Recorder : Vcl::TObject
    {
        std::vector<std::string> log;
        void Click(Vcl::TObject*) { log.push_back("Click"); }
        void Change(Vcl::TObject*) { log.push_back("Change"); }
        void CloseUp(Vcl::TObject*) { log.push_back("CloseUp"); }
        void DropDown(Vcl::TObject*) { log.push_back("DropDown"); }
        void SelChange(Vcl::TObject*) { log.push_back("SelChange"); }
        void SelEndCancel(Vcl::TObject*) { log.push_back("SelEndCancel"); }
        void SelEndOK(Vcl::TObject*) { log.push_back("SelEndOK"); }
    };

    Vcl::TOwnedPtr<Vcl::TForm> form_;
    std::unique_ptr<Vcl::Testing::FormDriver> driver_;
    Recorder events_;
};

} // namespace OvVclxTest
