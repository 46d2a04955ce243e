// The default file-dialog provider: a non-native QFileDialog, opened without a loop
// of its own (the class library's dialog loop pumps). Accepting asks the dialog's
// checks first; a choice they refuse keeps the dialog open. A request's preview is a
// panel of Qt widgets of the provider's own right of the list, showing what the
// request's owner paints into a device context of the GDI layer.
#include "shell_provider.h"
#include "shell_qt.h"

#include "platform/shell.h"
#include "platform/syserror.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace platform {
namespace shell {
namespace {

// "Excel (*.xls)" with "*.xls" gives "Excel (*.xls) (*.xls)": Qt takes the patterns
// from the last parentheses.
QStringList NameFilters(const FileDialogRequest& request)
{
    QStringList filters;
    for (const FileDialogFilter& filter : request.filters) {
        QStringList patterns;
        for (const std::u16string& pattern : filter.patterns)
            patterns << ToQString(pattern);
        filters << ToQString(filter.description) + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}

// The preview's picture: painted by its owner into a DIB section of the picture's size
// whenever the panel is refreshed, and shown as it was painted.
class PreviewPicture final : public QWidget
{
public:
    PreviewPicture(FileDialogPreview& preview, QWidget* parent) : QWidget(parent), m_preview(preview)
    {
        setObjectName(QStringLiteral("PreviewPicture"));
        const SIZE size = preview.PictureSize();
        m_image = QImage(std::max(int(size.cx), 1), std::max(int(size.cy), 1), QImage::Format_RGB32);
        m_image.fill(Qt::white);
        setFixedSize(m_image.size());
        setAttribute(Qt::WA_OpaquePaintEvent);
        QSizePolicy policy = sizePolicy();
        policy.setRetainSizeWhenHidden(true); // the panel keeps its width while switched off
        setSizePolicy(policy);
    }

    void Refresh()
    {
        const int width = m_image.width(), height = m_image.height();
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height; // top row first, as QImage keeps it
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!dc || !dib) {
            if (dib)
                DeleteObject(dib);
            if (dc)
                DeleteDC(dc);
            return;
        }
        HGDIOBJ before = SelectObject(dc, dib);
        m_preview.PaintPicture(dc);
        SelectObject(dc, before);
        std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
        GetDIBits(dc, dib, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS);
        DeleteObject(dib);
        DeleteDC(dc);
        // The DIB's fourth byte is 0; Qt's RGB32 wants it 0xFF.
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(m_image.scanLine(y));
            for (int x = 0; x < width; ++x)
                row[x] = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] | 0xFF000000u;
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, m_image); }

private:
    FileDialogPreview& m_preview;
    QImage m_image;
};

// The panel right of the list: the picture, the line below it and the check box.
class PreviewPanel final : public QWidget
{
public:
    PreviewPanel(FileDialogPreview& preview, QWidget* parent)
        : QWidget(parent), m_preview(preview), m_picture(new PreviewPicture(preview, this)),
          m_text(new QLabel(this)), m_switch(new QCheckBox(this))
    {
        setObjectName(QStringLiteral("FilePreview"));
        m_text->setObjectName(QStringLiteral("PreviewText"));
        m_text->setAlignment(Qt::AlignHCenter);
        QSizePolicy policy = m_text->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        m_text->setSizePolicy(policy);
        m_switch->setObjectName(QStringLiteral("PreviewSwitch"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_picture, 0, Qt::AlignHCenter);
        column->addWidget(m_text);
        column->addWidget(m_switch);
        column->addStretch();
        connect(m_switch, &QCheckBox::toggled, this, [this](bool checked) {
            m_preview.Switch(checked);
            Refresh();
        });
        Refresh();
    }

    // Reads the owner's preview again: after a change of the current file or of the box.
    void Refresh()
    {
        const bool shown = m_preview.Shown();
        {
            const QSignalBlocker quiet(m_switch); // the owner's own state, not the user's change
            m_switch->setChecked(shown);
        }
        m_switch->setText(ToQString(m_preview.SwitchCaption()));
        m_switch->setToolTip(ToQString(m_preview.SwitchHint()));
        m_picture->setVisible(shown);
        m_text->setVisible(shown);
        if (!shown)
            return;
        m_picture->Refresh();
        m_text->setText(ToQString(m_preview.Text()));
    }

private:
    FileDialogPreview& m_preview;
    PreviewPicture* m_picture;
    QLabel* m_text;
    QCheckBox* m_switch;
};

class QtFileDialog final : public QFileDialog
{
public:
    explicit QtFileDialog(FileDialog& dialog) : m_dialog(dialog)
    {
        const FileDialogRequest& request = dialog.Request();
        setObjectName(QStringLiteral("FileDialog"));
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::DontConfirmOverwrite); // the class library asks itself
        setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        setFileMode(request.save           ? QFileDialog::AnyFile
                    : request.multiSelect  ? QFileDialog::ExistingFiles
                    : request.existingOnly ? QFileDialog::ExistingFile
                                           : QFileDialog::AnyFile);
        QDir::Filters entries = filter() & ~QDir::CaseSensitive; // patterns match ignoring case
        if (request.showHidden)
            entries |= QDir::Hidden;
        setFilter(entries);
        setWindowTitle(ToQString(request.title));
        m_filters = NameFilters(request);
        if (!m_filters.isEmpty()) {
            setNameFilters(m_filters);
            selectNameFilter(m_filters.value(std::max(request.filterIndex, 1) - 1, m_filters.front()));
        }
        if (!request.folder.empty())
            setDirectory(ToQString(request.folder));
        if (!request.fileName.empty())
            selectFile(ToQString(request.fileName));
        // Right of the list, which the non-native dialog's grid holds in its second row
        // across its three columns.
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (request.preview && !request.save && grid) {
            m_preview = new PreviewPanel(*request.preview, this);
            grid->addWidget(m_preview, 1, grid->columnCount());
        }
        connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
            m_dialog.CurrentChanged(FromQString(path));
            if (m_preview)
                m_preview->Refresh();
        });
        connect(this, &QDialog::rejected, this, [this] {
            if (!m_accepted)
                m_dialog.Cancel();
        });
    }

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        if (chosen.isEmpty())
            return;
        // A folder typed or chosen is entered, as the dialog does.
        if (chosen.size() == 1 && QFileInfo(chosen.front()).isDir()) {
            setDirectory(chosen.front());
            return;
        }
        std::vector<std::u16string> paths;
        for (const QString& path : chosen)
            paths.push_back(FromQString(QDir::cleanPath(path)));
        const int index = m_filters.isEmpty() ? 0 : int(m_filters.indexOf(selectedNameFilter())) + 1;
        if (!m_dialog.Accept(paths, std::max(index, m_filters.isEmpty() ? 0 : 1)))
            return;
        m_accepted = true;
        QDialog::accept();
    }

private:
    FileDialog& m_dialog;
    PreviewPanel* m_preview = nullptr;
    QStringList m_filters;
    bool m_accepted = false;
};

class QtFileDialogProvider final : public IFileDialogProvider
{
public:
    bool Show(FileDialog& dialog) override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            SetLastError(err::NotSupported);
            return false;
        }
        auto* window = new QtFileDialog(dialog);
        m_dialogs[&dialog] = window;
        window->open();
        return true;
    }
    void Close(FileDialog& dialog) override
    {
        if (const auto it = m_dialogs.find(&dialog); it != m_dialogs.end()) {
            delete it->second;
            m_dialogs.erase(it);
        }
    }

private:
    std::map<FileDialog*, QtFileDialog*> m_dialogs;
};

} // namespace
} // namespace shell

IFileDialogProvider* SetFileDialogProvider(IFileDialogProvider* provider)
{
    return shell::SlotOf<IFileDialogProvider>().Exchange(provider);
}

IFileDialogProvider& CurrentFileDialogProvider()
{
    static auto* fallback = new shell::QtFileDialogProvider; // outlives static destructors
    return shell::SlotOf<IFileDialogProvider>().Current(*fallback);
}

} // namespace platform
