// A shown borderless form "frmView" with an image view "View" on it, and the driver.
#pragma once

#include "imaging_test_util.h"

#include <platform/imaging/multiimage.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/testing.h>
#include <platform/winuser.h>

#include "winuser_test_util.h"

#include <gtest/gtest.h>

#include <memory>

namespace ImagingTest {

using namespace Vcl;
using Imaging::TPMultiImage;
using Vcl::Testing::FormDriver;

// Gives a test a live window to drive: SetUp builds and shows the form with its view, Show loads
// the 4 x 2 picture at a chosen client size, and At and Bar read back what is on screen. The
// driver finds controls by their dotted names, so the names set here are part of the contract. The
// form owns the view, hence the plain pointer.
class ViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Application->Initialize();
        Application->ClearTerminated_();
        form_ = CreateOwned<TForm>(nullptr);
        form_->SetName("frmView");
        form_->SetBorderStyle(bsNone);
        form_->SetBounds(40, 40, 200, 120);
        view_ = Create<TPMultiImage>(form_.get());
        view_->SetName("View");
        view_->SetParent(form_.get());
        form_->Show();
        driver_ = std::make_unique<FormDriver>();
        driver_->RunUntilIdle();
    }
    void TearDown() override
    {
        // The driver goes first, while the form it drove still exists.
        driver_.reset();
        form_.reset();
    }

    // The view with a client of w x h (no bars), showing the 4 x 2 fixture.
    void Show(int w, int h, bool center)
    {
        view_->SetBounds(0, 0, w, h);
        view_->SetCenter(center);
        view_->LoadFromFile(DataName("colours.bmp"));
        driver_->RunUntilIdle();
    }
    std::uint32_t At(int x, int y) { return driver_->PixelOf("frmView.View", x, y); }
    bool Bar(int which)
    {
        // Reads the window's style bits, so it answers for the real window and not for the view's
        // own properties.
        return platform::GetWindowLongW(view_->Handle(), platform::GWL_STYLE) &
               (which == platform::SB_HORZ ? platform::WS_HSCROLL : platform::WS_VSCROLL);
    }

    TOwnedPtr<TForm> form_;
    TPMultiImage* view_ = nullptr;
    std::unique_ptr<FormDriver> driver_;
};

struct Counter : TObject
{
    int count = 0;
    void Hear(TObject*) { ++count; }
};

} // namespace ImagingTest
