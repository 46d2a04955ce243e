// TReelbox on the offscreen platform: loading, the states and Stop (no sound device
// and no guaranteed codec here, so nothing is played to its end).
#include "control_fixture.h"
#include "media_fixtures.h"
#include "mv_modules.h"

#include <platform/mediaview/reelbox.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/testing.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/TreePaths.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace Vcl;
using MediaView::TReelbox;
using MediaView::TReelboxState;
using Vcl::Testing::FormDriver;

struct Recorder : TObject
{
    TReelbox* box = nullptr;
    std::vector<TReelboxState> states;
    std::vector<std::string> errors;
    void StateChanged(TObject*) { states.push_back(box->State()); }
    void Failed(TObject*) { errors.push_back(box->LastError().c_str()); }
};

class ReelboxTest : public MediaViewTest::ControlTest<TReelbox>
{
protected:
    void SetUp() override
    {
        Show(320, 240, [&](TReelbox& box) {
            box.SetAutoStart(false);
            recorder_->box = &box;
            box.OnStateChange = TNotifyEvent(recorder_.get(), &Recorder::StateChanged);
            box.OnError = TNotifyEvent(recorder_.get(), &Recorder::Failed);
        });
        box_ = control_;
        Write("half.wav", MediaViewTest::MakeWav(500));
    }
    void WaitWhileOpening()
    {
        driver_->RunUntil([&] { return box_->State() != MediaView::rbsOpening; }, 20000, "the file to open");
    }

    TOwnedPtr<Recorder> recorder_ = CreateOwned<Recorder>();
    TReelbox* box_ = nullptr;
};

TEST_F(ReelboxTest, AWaveFileOpensStoppedAndStopRewinds)
{
    // Stop while closed does nothing.
    box_->Stop();
    EXPECT_EQ(box_->State(), MediaView::rbsClosed);
    EXPECT_TRUE(recorder_->states.empty());

    box_->SetFileName(Path("half.wav"));
    EXPECT_EQ(box_->State(), MediaView::rbsOpening);
    WaitWhileOpening();
    driver_->RunUntil([&] { return box_->Duration() > 0; }, 20000, "the duration");
    if (box_->State() == MediaView::rbsError)
        GTEST_SKIP() << "the media backend cannot open a WAV file here: " << box_->LastError().c_str();
    ASSERT_EQ(box_->State(), MediaView::rbsStopped) << box_->LastError().c_str();
    EXPECT_EQ(recorder_->states, (std::vector<TReelboxState>{MediaView::rbsOpening, MediaView::rbsStopped}));
    EXPECT_NEAR(double(box_->Duration()), 500.0, 20.0);
    EXPECT_TRUE(box_->HasAudio());
    EXPECT_FALSE(box_->HasVideo());
    EXPECT_EQ(box_->LastError(), AnsiString());
    box_->Stop();
    driver_->RunUntilIdle();
    EXPECT_EQ(box_->State(), MediaView::rbsStopped);
    EXPECT_EQ(box_->Position(), 0);

    // Playing (without a sound device the position need not move), then a new file:
    // the old one is stopped and the new one opens stopped.
    box_->Play();
    driver_->RunUntil([&] { return box_->State() == MediaView::rbsPlaying; }, 20000, "playing");
    recorder_->states.clear();
    box_->SetFileName(Path("half.wav"));
    WaitWhileOpening();
    driver_->RunUntilIdle();
    EXPECT_EQ(recorder_->states, (std::vector<TReelboxState>{MediaView::rbsOpening, MediaView::rbsStopped}));

    box_->SetFileName(WideString());
    EXPECT_EQ(box_->State(), MediaView::rbsClosed);
    EXPECT_EQ(box_->Duration(), 0);
    EXPECT_EQ(recorder_->states.back(), MediaView::rbsClosed);
    EXPECT_TRUE(recorder_->errors.empty());
}

// A missing file and a file that is no media: rbsError with a text, raised through
// OnError, and nothing thrown; the error stays until the next file.
TEST_F(ReelboxTest, AFileThatDoesNotOpenEndsInTheErrorState)
{
    Write("noise.avi", std::string(64, 'x'));
    for (const char* name : {"missing.wav", "noise.avi"}) {
        recorder_->errors.clear();
        box_->SetFileName(Path(name));
        WaitWhileOpening();
        EXPECT_EQ(box_->State(), MediaView::rbsError) << name;
        EXPECT_FALSE(box_->LastError().IsEmpty()) << name;
        ASSERT_EQ(recorder_->errors.size(), 1u) << name;
        EXPECT_EQ(recorder_->errors[0], box_->LastError().c_str());
        box_->Play();
        box_->Stop();
        driver_->RunFor(100);
        EXPECT_EQ(box_->State(), MediaView::rbsError) << name;
    }
    box_->SetFileName(Path("half.wav"));
    WaitWhileOpening();
    EXPECT_EQ(box_->State(), MediaView::rbsStopped);
    EXPECT_TRUE(box_->LastError().IsEmpty());
}

// The control goes while its file opens: the player's notices find nothing of it
// (run under the address sanitizer, a late one would be a use after free).
TEST_F(ReelboxTest, DestroyingTheControlWhileOpeningLeavesNoNoticeBehind)
{
    box_->SetFileName(Path("half.wav"));
    ASSERT_EQ(box_->State(), MediaView::rbsOpening);
    box_->Free();
    driver_->RunFor(500);
    driver_->RunUntilIdle();
    EXPECT_EQ(recorder_->states, (std::vector<TReelboxState>{MediaView::rbsOpening}));
}

// A backend that is not there: the first file raises, and Qt is not asked (it would
// end the process); the control stays usable once the backend is there again.
TEST_F(ReelboxTest, WithoutItsBackendTheFirstFileRaisesTheComponentsError)
{
    ::setenv("QT_MEDIA_BACKEND", "nosuch", 1);
    try {
        box_->SetFileName(Path("half.wav"));
        ADD_FAILURE() << "no EOSError";
    } catch (const EOSError& e) {
        EXPECT_EQ(std::string(e.Message().c_str()), "The media component is not available");
    }
    EXPECT_EQ(box_->State(), MediaView::rbsClosed);
    EXPECT_EQ(box_->FileName(), WideString());
    ::setenv("QT_MEDIA_BACKEND", "ffmpeg", 1);
    box_->SetFileName(Path("half.wav"));
    WaitWhileOpening();
    EXPECT_NE(box_->State(), MediaView::rbsOpening);
}

// Without QtMultimedia's module (missing, a file that is none, or a module without
// the player's entry point) the first file raises and the control stays closed; the
// next file tries again and, once the module is found, opens.
TEST_F(ReelboxTest, WithoutItsModuleTheFirstFileRaisesTheComponentsError)
{
    using MediaView::Private::Module;
    using MediaView::Private::SetModuleFile_;
    for (const std::string& module : {folder_.Path("libplatform_mediaview_media.so").string(),
                                      Write("sound.so", MediaViewTest::MakeWav(100)),
                                      KelmarTest::TreePath(KELMAR_MEDIAVIEW_PDF_MODULE)}) {
        SetModuleFile_(Module::Media, module);
        try {
            box_->SetFileName(Path("half.wav"));
            ADD_FAILURE() << "no EOSError for " << module;
        } catch (const EOSError& e) {
            EXPECT_EQ(std::string(e.Message().c_str()), "The media component is not available");
        }
        EXPECT_EQ(box_->State(), MediaView::rbsClosed);
        EXPECT_EQ(box_->FileName(), WideString());
        box_->Play();
        EXPECT_EQ(box_->State(), MediaView::rbsClosed);
    }
    EXPECT_TRUE(recorder_->states.empty());
    SetModuleFile_(Module::Media, "");
    box_->SetFileName(Path("half.wav"));
    EXPECT_EQ(box_->State(), MediaView::rbsOpening);
    WaitWhileOpening();
    EXPECT_NE(box_->State(), MediaView::rbsOpening);
}

} // namespace
