// The default file-dialog provider: a non-native QFileDialog, opened without a loop
// of its own (the class library's dialog loop pumps). Accepting asks the dialog's
// checks first; a choice they refuse keeps the dialog open.
#include "shell_provider.h"
#include "shell_qt.h"

#include "platform/shell.h"
#include "platform/syserror.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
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
        connect(this, &QFileDialog::currentChanged, this,
                [this](const QString& path) { m_dialog.CurrentChanged(FromQString(path)); });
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
