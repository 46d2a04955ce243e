// The picture open dialog answered by the forms' driver: files the kit handles, files
// it asks about, the options' checks and the preview's texts.
#include "imaging_test_util.h"

#include <platform/imaging/mmdialog.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/testing.h>

#include <gtest/gtest.h>

#include <memory>

namespace ImagingTest {
namespace {

using namespace Vcl;
using Imaging::TMMOpenDialog;
using Vcl::Testing::FormDriver;

// Runs TMMOpenDialog without a user: each test hands FormDriver its answers first and then calls
// Execute, which works through them in that order. Asker plays the application's OnIsSupportedFile
// handler. It notes each file name it is asked about and replies with whatever answer holds, so a
// test can check both the verdict and whether the question was put at all. It also checks that
// supported arrives as false, which makes refusal the outcome when a handler does nothing.
struct Asker : TObject
{
    std::vector<std::string> asked;
    bool answer = false;
    void IsSupported(TObject*, const AnsiString& fileName, bool& supported)
    {
        EXPECT_FALSE(supported);
        asked.push_back(fileName.c_str());
        supported = answer;
    }
};

class DialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Application->Initialize();
        Application->ClearTerminated_();
        // The files have to exist, as ofFileMustExist is set below. Both hold only the text
        // "data", so sound.wav can pass by its name alone and not by its content.
        for (const char* name : {"x.pdf", "sound.wav"})
            KelmarTest::WriteFile(folder_.Path(name).string(), "data");
        dialog_ = CreateOwned<TMMOpenDialog>(nullptr);
        dialog_->SetOptions({ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing});
        dialog_->OnIsSupportedFile = TIsSupported(&asker_, &Asker::IsSupported);
        driver_ = std::make_unique<FormDriver>();
    }
    using TIsSupported = Imaging::TIsSupportedFileEvent;
    std::string In(const char* name) { return folder_.Path(name).string(); }

    // Members are destroyed in reverse order: the dialog goes first, while the asker_ its event
    // points to is still there, and the folder goes last.
    KelmarTest::TemporaryFolder folder_{"imaging-dialog"};
    std::unique_ptr<FormDriver> driver_;
    Asker asker_;
    TOwnedPtr<TMMOpenDialog> dialog_;
};

TEST_F(DialogTest, FilesTheKitHandlesPassAndOthersAreAskedAbout)
{
    // A picture, and a sound, without asking.
    for (const std::string& path : {DataPath("colours.png"), In("sound.wav")}) {
        driver_->AnswerFileDialog({path});
        EXPECT_TRUE(dialog_->Execute());
        EXPECT_EQ(dialog_->FileName(), AnsiString(path.c_str()));
    }
    EXPECT_TRUE(asker_.asked.empty());

    // A PDF refused, then accepted by the handler.
    driver_->AnswerFileDialog({In("x.pdf")});
    driver_->AnswerMessageBox("The file \"x.pdf\" is not a supported file.");
    // A refusal leaves the dialog open, so the run needs one more answer to end; cancelling makes
    // Execute return false.
    driver_->CancelFileDialog();
    EXPECT_FALSE(dialog_->Execute());
    EXPECT_EQ(asker_.asked, std::vector<std::string>{In("x.pdf")});
    asker_.answer = true;
    driver_->AnswerFileDialog({In("x.pdf")});
    EXPECT_TRUE(dialog_->Execute());
    EXPECT_EQ(dialog_->FileName(), AnsiString(In("x.pdf").c_str()));

    // Without a handler the answer is no.
    dialog_->OnIsSupportedFile = nullptr;
    driver_->AnswerFileDialog({In("x.pdf")});
    driver_->AnswerMessageBox("The file \"x.pdf\" is not a supported file.");
    // Again the refusal does not end the run: the second answer is taken within the same Execute,
    // which then succeeds with that file.
    driver_->AnswerFileDialog({DataPath("colours.png")});
    EXPECT_TRUE(dialog_->Execute());
    EXPECT_EQ(dialog_->FileName(), AnsiString(DataPath("colours.png").c_str()));
}

TEST_F(DialogTest, OptionsChecksComeFirstAndCancelKeepsTheName)
{
    dialog_->SetFileName("before.png");
    // SetUp does not write missing.png, so ofFileMustExist stops it although its extension is one
    // the kit handles. The message is the one for a missing file, not the one for an unsupported
    // file.
    driver_->AnswerFileDialog({In("missing.png")});
    driver_->AnswerMessageBox("File not found.");
    driver_->CancelFileDialog();
    EXPECT_FALSE(dialog_->Execute());
    EXPECT_EQ(dialog_->FileName(), AnsiString("before.png"));
    EXPECT_TRUE(asker_.asked.empty());
}

TEST_F(DialogTest, TheKitsFilterAndPreviewHintAreTheDefaults)
{
    EXPECT_EQ(dialog_->PreviewHint(), AnsiString("Preview"));
    EXPECT_TRUE(dialog_->ShowPreview());
    // Captions and patterns alternate between the bars. The first pattern list is the images' list
    // followed by the one for sounds and videos, so a new extension belongs in two places.
    EXPECT_EQ(
        std::string(dialog_->Filter().c_str()),
        "All supported files|*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.tif;*.tiff;*.wav;*.mid;*.rmi;*.avi;*.mpg|"
        "Images|*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.tif;*.tiff|Sounds and videos|*.wav;*.mid;*.rmi;*.avi;*.mpg|"
        "All files|*.*");
}

TEST_F(DialogTest, ThePreviewShowsTheListsCurrentFile)
{
    // Each file made current in turn, the preview read while the dialog is open.
    const struct
    {
        std::string path;
        const char* size;
        // 0 stands for no picture loaded. A damaged picture, a sound and a missing file all have
        // to end there, without a message box to answer.
        int width;
    } cases[] = {
        {DataPath("colours.png"), "4 x 2 pixels", 4},
        {DataPath("blue.jpg"), "16 x 16 pixels", 16},
        {DataPath("cut.gif"), "No preview", 0},
        {In("sound.wav"), "No preview", 0},
        {In("x.pdf"), "No preview", 0},
        {In("missing.png"), "No preview", 0},
    };
    // The checks run inside the single Execute below, not here. They hold references into cases,
    // which therefore has to live until that call returns.
    for (const auto& c : cases)
        driver_->FocusInFileDialog(c.path, [&](FormDriver&) {
            EXPECT_EQ(dialog_->PreviewSize()->Caption(), AnsiString(c.size)) << c.path;
            EXPECT_EQ(dialog_->PreviewImage()->ImageWidth(), c.width) << c.path;
        });
    // Switched off: the preview hides and follows the list no more.
    driver_->FocusInFileDialog(DataPath("colours.png"), [&](FormDriver&) {
        EXPECT_TRUE(dialog_->PreviewImage()->Visible());
        dialog_->PreviewSwitch()->SetChecked(false);
        EXPECT_FALSE(dialog_->ShowPreview());
        EXPECT_FALSE(dialog_->PreviewImage()->Visible());
        EXPECT_FALSE(dialog_->PreviewSize()->Visible());
    });
    // The width stays 4, left over from colours.png. Had the switched-off preview followed the
    // list, blue.jpg would have made it 16.
    driver_->FocusInFileDialog(DataPath("blue.jpg"),
                               [&](FormDriver&) { EXPECT_EQ(dialog_->PreviewImage()->ImageWidth(), 4); });
    // Has to be the last answer, as it closes the dialog after the visits above.
    driver_->AnswerFileDialog({DataPath("blue.jpg")});
    EXPECT_TRUE(dialog_->Execute());
    EXPECT_EQ(dialog_->PreviewSwitch()->Caption(), AnsiString("Preview"));
    // Changes only the switch's hint; its caption was checked just before.
    dialog_->SetPreviewHint("Vorschau aktivieren/deaktivieren");
    EXPECT_EQ(dialog_->PreviewSwitch()->Hint(), AnsiString("Vorschau aktivieren/deaktivieren"));
}

} // namespace
} // namespace ImagingTest
