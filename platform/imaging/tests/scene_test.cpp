// The kit's screenshot scenes, composed on the offscreen platform and, in the xvfb
// program, captured from the fixture's X server: both equal the expected picture.
#include "imaging_scene.h"

#include <platform/imaging/mmdialog.h>
#include <platform/vcl/testing.h>
#include <platform/winuser.h>

#include <kelmar/testing/RootCapture.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Vcl;
using namespace Vcl::Testing;

TEST(ImagingScene, TheViewShowsTheFixtureAtFourTimesItsSize)
{
    Application->Initialize();
    Application->ClearTerminated_();
    FormDriver driver;
    TOwnedPtr<TForm> form = ImagingScene::Make();
    const std::string expected = ImagingTest::DataPath("multiimage.png");
#ifdef IMAGING_XVFB_SCENE
    EXPECT_TRUE(ComparePicture(CaptureScene(driver, *form), expected));
#endif
    driver.RunUntilIdle();
    EXPECT_TRUE(ComparePicture(OffscreenPicture(form->Handle()), expected));
}

// Runs a script once, at the first idle moment of whatever loop runs meanwhile.
struct AtIdle : TObject
{
    std::function<void()> script;
    void Idle(TObject*, bool& done)
    {
        std::function<void()> run = std::exchange(script, {});
        if (run)
            run();
        done = !run; // not done: the loop looks at what the script did before it waits
    }
};

QFileDialog* ShownFileDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("FileDialog") && widget->isVisible())
            return qobject_cast<QFileDialog*>(widget);
    return nullptr;
}

// Makes the file the current row of the dialog's list, through the selection model its
// views share, once the model (which reads the folder on a thread of its own) has it.
void MakeCurrent(QFileDialog& dialog, const std::string& path)
{
    auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("treeView"));
    auto* model = list ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
    ASSERT_NE(nullptr, model);
    const QString name = QString::fromStdString(path);
    for (int wait = 0; wait < 200 && !model->index(name).isValid(); ++wait)
        platform::winuser::ProcessEvents(50); // the one pump, as the dialog's loop runs it
    const QModelIndex index = model->index(name);
    ASSERT_TRUE(index.isValid()) << path;
    list->selectionModel()->setCurrentIndex(index,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

std::vector<std::uint32_t> Grabbed(QWidget& widget)
{
    return KelmarTest::ImagePixels(widget.grab().toImage());
}

// The real file dialog (the default provider, no driver) shows the preview right of its
// list: the picture as the view paints it, the size line and the check box.
TEST(ImagingScene, ThePictureDialogShowsItsPreviewBesideTheList)
{
    Application->Initialize();
    Application->ClearTerminated_();
    ASSERT_EQ(nullptr, SetFileDialogProvider(nullptr));
    TOwnedPtr<Imaging::TMMOpenDialog> dialog = CreateOwned<Imaging::TMMOpenDialog>(nullptr);
    dialog->SetOptions({ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing});
    const std::string picture = ImagingTest::DataPath("colours.png");
    dialog->SetInitialDir(ImagingTest::DataName(""));
    const std::vector<std::uint32_t> background(ImagingScene::kPreviewSize * ImagingScene::kPreviewSize,
                                                ImagingTest::kBtnFace);
    AtIdle user;
    user.script = [&] {
        QFileDialog* shown = ShownFileDialog();
        if (!shown) {
            ADD_FAILURE() << "no file dialog shown";
            platform::PostQuitMessage(0); // ends the dialog as a cancel
            return;
        }
        QWidget* view = shown->findChild<QWidget*>(QStringLiteral("PreviewPicture"));
        auto* size = shown->findChild<QLabel*>(QStringLiteral("PreviewText"));
        auto* box = shown->findChild<QCheckBox*>(QStringLiteral("PreviewSwitch"));
        EXPECT_TRUE(view && size && box);
        if (view && size && box) {
            EXPECT_EQ(QStringLiteral("No preview"), size->text());
            EXPECT_EQ(QStringLiteral("Preview"), box->text());
            EXPECT_EQ(QStringLiteral("Preview"), box->toolTip());
            EXPECT_EQ(background, Grabbed(*view));
            // Made current in the list, as a click makes it.
            MakeCurrent(*shown, picture);
            EXPECT_EQ(QStringLiteral("4 x 2 pixels"), size->text());
            EXPECT_EQ(ImagingScene::PreviewExpected(), Grabbed(*view));
#ifdef IMAGING_XVFB_SCENE
            // And as the X server shows it.
            const QPoint at = view->mapToGlobal(QPoint(0, 0));
            EXPECT_EQ(KelmarTest::CaptureRootUntil(at.x(), at.y(), ImagingScene::kPreviewSize,
                                                   ImagingScene::PreviewExpected(),
                                                   [] {
                                                       platform::winuser::ProcessEvents(50);
                                                       QApplication::sync();
                                                   }),
                      "");
#endif
            MakeCurrent(*shown, ImagingTest::DataPath("cut.png"));
            EXPECT_EQ(QStringLiteral("No preview"), size->text());
            EXPECT_EQ(background, Grabbed(*view));
            box->click(); // off: the preview hides and the dialog's state follows
            EXPECT_FALSE(dialog->ShowPreview());
            EXPECT_FALSE(view->isVisibleTo(shown));
            EXPECT_FALSE(size->isVisibleTo(shown));
            box->click();
            EXPECT_TRUE(dialog->ShowPreview());
            EXPECT_TRUE(view->isVisibleTo(shown));
        }
        auto* name = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name)
            name->setText(QString::fromStdString(picture));
        static_cast<QDialog*>(shown)->accept(); // as the Open button does
    };
    Application->OnIdle = TIdleEvent(&user, &AtIdle::Idle);
    const bool chosen = dialog->Execute();
    Application->OnIdle = nullptr;
    EXPECT_TRUE(chosen);
    EXPECT_EQ(AnsiString(picture.c_str()), dialog->FileName());
}

} // namespace
