// What the driver's sources share.
#pragma once

#include <platform/shell.h>
#include <platform/vcl/testing.h>

#include <string>

namespace Vcl::Testing::Private {

// A narrow string of the class library as a standard one (its empty string may have
// no characters at all).
inline std::string Str(const AnsiString& s)
{
    return s.c_str() ? std::string(s.c_str(), std::size_t(s.Length())) : std::string();
}
std::string Utf8(const std::u16string& text);
std::string ClassNameOf(TObject* object);
// "frmLogin (class TfrmLogin)".
std::string Described(TComponent* component);

// The driver's file-dialog and folder-browser providers while it lives: each showing
// is answered from the driver's queue in a message of the loop, as a user answers a
// dialog once it is up; one the driver refuses is answered again by the next.
class DialogAnswers final : public TObject,
                            public platform::IFileDialogProvider,
                            public platform::IFolderBrowserProvider
{
public:
    explicit DialogAnswers(FormDriver& driver);
    ~DialogAnswers() override;

    bool Show(platform::FileDialog& dialog) override;
    void Close(platform::FileDialog& dialog) override;
    bool Show(platform::FolderBrowser& browser) override;
    void Changed(platform::FolderBrowser&) override {}
    void Close(platform::FolderBrowser& browser) override;

private:
    void Proc(TMessage& message);
    void Post();

    FormDriver& m_driver;
    platform::HWND m_window = nullptr;
    platform::IFileDialogProvider* m_previous = nullptr;
    platform::FileDialog* m_dialog = nullptr;
    platform::FolderBrowser* m_browser = nullptr;
};

} // namespace Vcl::Testing::Private
