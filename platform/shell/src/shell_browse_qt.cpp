// The default folder browser: a non-native QFileDialog for folders, opened without
// a loop of its own (the browser's loop pumps), with the status text as a line
// above its buttons.
#include "shell_browse_qt.h"
#include "shell_qt.h"

#include "platform/codepage.h"
#include "platform/syserror.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QString>

#include <map>
#include <vector>

namespace platform::shell {
namespace {

// Moves every item of the grid's last row one row down and puts `widget` into the
// row freed, across all columns.
void InsertAboveLastRow(QGridLayout& grid, QWidget* widget)
{
    const int last = grid.rowCount() - 1;
    struct Item
    {
        QLayoutItem* item;
        int column, columnSpan;
    };
    std::vector<Item> moved;
    for (int i = grid.count() - 1; i >= 0; --i) {
        int row, column, rowSpan, columnSpan;
        grid.getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        if (row == last)
            moved.push_back({grid.takeAt(i), column, columnSpan});
    }
    for (const Item& item : moved)
        grid.addItem(item.item, last + 1, item.column, 1, item.columnSpan);
    grid.addWidget(widget, last, 0, 1, grid.columnCount());
}

// Accepting asks the browser first: a name it refuses keeps the dialog open.
class FolderDialog final : public QFileDialog
{
public:
    explicit FolderDialog(FolderBrowser& browser) : m_browser(browser)
    {
        setObjectName(QStringLiteral("FolderBrowser"));
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::ShowDirsOnly);
        setFileMode(QFileDialog::Directory);
        setAcceptMode(QFileDialog::AcceptOpen);
        setWindowTitle(ToQString(browser.Title()));
        m_status = new QLabel(this);
        m_status->setObjectName(QStringLiteral("StatusText"));
        // A row of its own under the grid's last, the row of the buttons, would put
        // it below them: it goes in above that row instead.
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            InsertAboveLastRow(*grid, m_status);
        connect(this, &QFileDialog::directoryEntered, this,
                [this](const QString& folder) { m_browser.Navigated(FromQString(QDir::cleanPath(folder))); });
        connect(this, &QDialog::rejected, this, [this] {
            if (!m_accepted)
                m_browser.Cancel();
        });
        Update();
    }

    void Update()
    {
        m_status->setText(ToQString(m_browser.StatusText()));
        m_status->setVisible(m_browser.Flags() & BIF_STATUSTEXT);
        const QString selection = ToQString(m_browser.Selection());
        if (QDir::cleanPath(directory().absolutePath()) != QDir::cleanPath(selection))
            setDirectory(selection);
    }

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        const QString path = chosen.isEmpty() ? directory().absolutePath() : chosen.front();
        if (!m_browser.Accept(FromQString(QDir::cleanPath(path))))
            return;
        m_accepted = true;
        QDialog::accept();
    }

private:
    FolderBrowser& m_browser;
    QLabel* m_status = nullptr;
    bool m_accepted = false;
};

class QtFolderBrowser final : public IFolderBrowserProvider
{
public:
    bool Show(FolderBrowser& browser) override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            SetLastError(err::NotSupported);
            return false;
        }
        auto* dialog = new FolderDialog(browser);
        m_dialogs[&browser] = dialog;
        dialog->open();
        return true;
    }
    void Changed(FolderBrowser& browser) override
    {
        if (const auto it = m_dialogs.find(&browser); it != m_dialogs.end())
            it->second->Update();
    }
    void Close(FolderBrowser& browser) override
    {
        if (const auto it = m_dialogs.find(&browser); it != m_dialogs.end()) {
            delete it->second;
            m_dialogs.erase(it);
        }
    }

private:
    std::map<FolderBrowser*, FolderDialog*> m_dialogs;
};

} // namespace

IFolderBrowserProvider& QtFolderBrowserProvider()
{
    static QtFolderBrowser* provider = new QtFolderBrowser; // outlives static destructors
    return *provider;
}

} // namespace platform::shell
