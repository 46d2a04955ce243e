// The default file dialog's preview: a panel of the provider's own right of the real
// QFileDialog's list, showing what the request's owner paints for the current file.
#include "platform/shell.h"

#include "platform/codepage.h"

#include <kelmar/testing/Files.h>
#include <kelmar/testing/RootCapture.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 6;

// An open dialog whose preview paints its top half in a colour of the current file
// ("red.png" red, anything else blue) and its bottom half green, and names the file.
class PreviewedDialog final : public FileDialog, public FileDialogPreview
{
public:
    PreviewedDialog(FileDialogRequest request, bool withPreview) : m_request(std::move(request))
    {
        if (withPreview)
            m_request.preview = this;
    }

    const FileDialogRequest& Request() const override { return m_request; }
    bool Accept(const std::vector<std::u16string>&, int) override { return true; }
    void Cancel() override {}
    void CurrentChanged(const std::u16string& path) override { current = path; }

    SIZE PictureSize() override { return {kWidth, kHeight}; }
    void PaintPicture(HDC dc) override
    {
        const bool red = current.ends_with(u"/red.png");
        Fill(dc, {0, 0, kWidth, kHeight / 2}, red ? RGB(255, 0, 0) : RGB(0, 0, 255));
        Fill(dc, {0, kHeight / 2, kWidth, kHeight}, RGB(0, 255, 0));
    }
    std::u16string Text() override { return current.empty() ? u"No preview" : current; }
    std::u16string SwitchCaption() override { return u"Preview"; }
    std::u16string SwitchHint() override { return u"Switch the preview"; }
    bool Shown() override { return shown; }
    void Switch(bool value) override
    {
        switches.push_back(value);
        shown = value;
    }

    std::u16string current;
    bool shown = true;
    std::vector<bool> switches;

private:
    static void Fill(HDC dc, RECT r, COLORREF colour)
    {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    FileDialogRequest m_request;
};

QFileDialog* ShownDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("FileDialog") && widget->isVisible())
            return qobject_cast<QFileDialog*>(widget);
    return nullptr;
}

// The picture as the widget paints it.
std::vector<std::uint32_t> Pixels(QWidget& picture)
{
    return KelmarTest::ImagePixels(picture.grab().toImage());
}

std::vector<std::uint32_t> Halves(std::uint32_t top)
{
    std::vector<std::uint32_t> out(std::size_t(kWidth) * kHeight, 0x00FF00u);
    std::fill_n(out.begin(), kWidth * kHeight / 2, top);
    return out;
}

TEST(DefaultFileDialog, ShowsTheOwnersPreviewRightOfTheList)
{
    KelmarTest::TemporaryFolder folder("filedialog-preview");
    KelmarTest::WriteFile(folder.Path("red.png").string(), "x");
    KelmarTest::WriteFile(folder.Path("other.png").string(), "x");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "shell_tests";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    ASSERT_EQ(nullptr, SetFileDialogProvider(nullptr));
    IFileDialogProvider& provider = CurrentFileDialogProvider();

    // Only an open dialog that asks for one has the panel.
    const struct
    {
        bool save;
        bool withPreview;
        bool panel;
    } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.save) + std::to_string(c.withPreview));
        FileDialogRequest request;
        request.save = c.save;
        request.folder = FromUtf8(folder.Root().string());
        PreviewedDialog dialog(request, c.withPreview);
        ASSERT_TRUE(provider.Show(dialog));
        QFileDialog* shown = ShownDialog();
        ASSERT_NE(nullptr, shown);
        EXPECT_EQ(c.panel, shown->findChild<QWidget*>(QStringLiteral("FilePreview")) != nullptr);
        provider.Close(dialog);
    }

    FileDialogRequest request;
    request.folder = FromUtf8(folder.Root().string());
    PreviewedDialog dialog(request, true);
    ASSERT_TRUE(provider.Show(dialog));
    QFileDialog* shown = ShownDialog();
    ASSERT_NE(nullptr, shown);
    auto* panel = shown->findChild<QWidget*>(QStringLiteral("FilePreview"));
    auto* picture = shown->findChild<QWidget*>(QStringLiteral("PreviewPicture"));
    auto* text = shown->findChild<QLabel*>(QStringLiteral("PreviewText"));
    auto* box = shown->findChild<QCheckBox*>(QStringLiteral("PreviewSwitch"));
    // The list's views (a list and a detailed one) take turns in this widget.
    auto* list = shown->findChild<QWidget*>(QStringLiteral("stackedWidget"));
    ASSERT_TRUE(panel && picture && text && box && list);
    EXPECT_EQ(QSize(kWidth, kHeight), picture->size());
    EXPECT_EQ(QStringLiteral("Preview"), box->text());
    EXPECT_EQ(QStringLiteral("Switch the preview"), box->toolTip());
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(QStringLiteral("No preview"), text->text());
    // Right of the list, beside it, once the layout has run (as the pump runs it before
    // the dialog is painted).
    shown->layout()->activate();
    const QRect listRect(list->mapTo(shown, QPoint(0, 0)), list->size());
    const QRect panelRect(panel->mapTo(shown, QPoint(0, 0)), panel->size());
    EXPECT_GT(panelRect.left(), listRect.right());
    EXPECT_LT(panelRect.top(), listRect.bottom());
    EXPECT_TRUE(picture->isVisibleTo(shown));

    // The list's current file is painted as the owner paints it, top row first.
    for (const char* file : {"red.png", "other.png", "red.png"}) {
        SCOPED_TRACE(file);
        const QString path = QString::fromStdString(folder.Path(file).string());
        emit shown->currentChanged(path); // as the list's selection model reports it
        EXPECT_EQ(FromUtf8(folder.Path(file).string()), dialog.current);
        EXPECT_EQ(path, text->text());
        EXPECT_EQ(Halves(std::string(file) == "red.png" ? 0xFF0000u : 0x0000FFu), Pixels(*picture));
    }

    // The box switches: the owner is told, the picture and its line hide and come back.
    box->click();
    EXPECT_EQ(std::vector<bool>{false}, dialog.switches);
    EXPECT_FALSE(picture->isVisibleTo(shown));
    EXPECT_FALSE(text->isVisibleTo(shown));
    EXPECT_TRUE(box->isVisibleTo(shown));
    emit shown->currentChanged(QString::fromStdString(folder.Path("other.png").string()));
    box->click();
    EXPECT_EQ((std::vector<bool>{false, true}), dialog.switches);
    EXPECT_TRUE(picture->isVisibleTo(shown));
    EXPECT_EQ(Halves(0x0000FFu), Pixels(*picture)); // painted for the file made current meanwhile
    provider.Close(dialog);
    EXPECT_EQ(nullptr, ShownDialog());
}

} // namespace
} // namespace platform
