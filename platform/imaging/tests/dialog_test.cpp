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
        for (const char* name : {"x.pdf", "sound.wav"})
            KelmarTest::WriteFile(folder_.Path(name).string(), "data");
        dialog_ = CreateOwned<TMMOpenDialog>(nullptr);
        dialog_->SetOptions({ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing});
        dialog_->OnIsSupportedFile = TIsSupported(&asker_, &Asker::IsSupported);
        driver_ = std::make_unique<FormDriver>();
    }
    using TIsSupported = Imaging::TIsSupportedFileEvent;
    std::string In(const char* name) { return folder_.Path(name).string(); }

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
    driver_->AnswerFileDialog({DataPath("colours.png")});
    EXPECT_TRUE(dialog_->Execute());
    EXPECT_EQ(dialog_->FileName(), AnsiString(DataPath("colours.png").c_str()));
}

TEST_F(DialogTest, OptionsChecksComeFirstAndCancelKeepsTheName)
{
    dialog_->SetFileName("before.png");
    driver_->AnswerFileDialog({In("missing.png")});
    driver_->AnswerMessageBox("File not found.");
    driver_->CancelFileDialog();
    EXPECT_FALSE(dialog_->Execute());
    EXPECT_EQ(dialog_->FileName(), AnsiString("before.png"));
    EXPECT_TRUE(asker_.asked.empty());
}

TEST_F(DialogTest, DefaultsAndThePreviewsTexts)
{
    EXPECT_EQ(dialog_->PreviewHint(), AnsiString("Preview"));
    EXPECT_TRUE(dialog_->ShowPreview());
    EXPECT_EQ(
        std::string(dialog_->Filter().c_str()),
        "All supported files|*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.tif;*.tiff;*.wav;*.mid;*.rmi;*.avi;*.mpg|"
        "Images|*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.tif;*.tiff|Sounds and videos|*.wav;*.mid;*.rmi;*.avi;*.mpg|"
        "All files|*.*");
    const struct
    {
        std::string path;
        const char* text;
    } cases[] = {
        {DataPath("colours.png"), "4 x 2 pixels"},
        {DataPath("blue.jpg"), "16 x 16 pixels"},
        {DataPath("cut.gif"), "No preview"},
        {In("sound.wav"), "No preview"},
        {In("x.pdf"), "No preview"},
        {In("missing.png"), "No preview"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TMMOpenDialog::PreviewText(AnsiString(c.path.c_str())), AnsiString(c.text)) << c.path;
}

} // namespace
} // namespace ImagingTest
