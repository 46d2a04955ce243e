// The media tests' fixture: a shown form "frmTest" holding the control under test as
// "control", the forms' test driver, and a temporary folder for the files.
#pragma once

#include <platform/vcl/forms.h>
#include <platform/vcl/testing.h>

#include <kelmar/testing/Files.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace MediaViewTest {

template <class T>
class ControlTest : public testing::Test
{
protected:
    static constexpr const char* kPath = "frmTest.control";

    // The control at (0, 0) of `width` × `height`, made by `prepare` before it shows.
    template <class F>
    void Show(int width, int height, F prepare)
    {
        Vcl::Application->Initialize();
        Vcl::Application->ClearTerminated_();
        driver_ = std::make_unique<Vcl::Testing::FormDriver>();
        form_ = Vcl::CreateNew<Vcl::TForm>(owner_.get());
        form_->SetName("frmTest");
        form_->SetBounds(50, 50, 400, 400);
        control_ = Vcl::Create<T>(form_);
        control_->SetName("control");
        control_->SetParent(form_);
        control_->SetBounds(0, 0, width, height);
        prepare(*control_);
        form_->Show();
        driver_->RunUntilIdle();
    }
    void TearDown() override
    {
        owner_.reset();
        driver_.reset();
    }
    // Writes the file and answers its path.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        KelmarTest::WriteFile(folder_.Path(name), bytes);
        return folder_.Path(name).string();
    }
    Vcl::WideString Path(const std::string& name) const { return Wide(folder_.Path(name).string()); }
    static Vcl::WideString Wide(const std::string& path) { return Vcl::WideString(path.c_str()); }

    KelmarTest::TemporaryFolder folder_{"mediaview-test"};
    Vcl::TOwnedPtr<Vcl::TComponent> owner_ = Vcl::CreateOwned<Vcl::TComponent>(nullptr);
    std::unique_ptr<Vcl::Testing::FormDriver> driver_;
    Vcl::TForm* form_ = nullptr;
    T* control_ = nullptr;
};

} // namespace MediaViewTest
