// The imaging kit's picture open dialog: the class library's open dialog with the
// kit's own filter and a check of what the kit can handle.
//
// Each file chosen passes when the kit handles it: the images it reads (bmp, jpg,
// jpeg, gif, png, tif, tiff) and the sounds and videos of its filter (wav, mid, rmi,
// avi, mpg). For any other OnIsSupportedFile is asked (Supported false on entry):
// true lets the dialog close with the file; false, or no handler, shows "The file
// \"%s\" is not a supported file." (the file's name) and keeps the dialog open. The
// options' checks (ofFileMustExist ...) come first.
//
// The preview: an image view (BestFit, Center) showing the file the dialog's list makes
// current, the image's size below it ("%d x %d pixels", or "No preview" for a file it
// cannot show, which never fails the dialog), and a check box whose caption and hint
// is PreviewHint (default "Preview") and whose state is ShowPreview: off, the view
// and the size are hidden. They belong to the dialog, which lends them to the file
// dialog's provider as its preview: the default one shows the view's picture, the
// size line and a check box of its own beside its list, and its check box switches
// ShowPreview. Each Execute starts with no file previewed.
//
// Threads: the user-interface thread only.
#pragma once

#include <platform/imaging/multiimage.h>
#include <platform/vcl/dialogs.h>
#include <platform/vcl/stdctrls.h>

namespace Imaging {

using TIsSupportedFileEvent =
    Vcl::TEvent<void(Vcl::TObject* Sender, const Vcl::AnsiString& FileName, bool& Supported)>;
extern const Vcl::TTypeInfo kTIsSupportedFileEventTypeInfo;

class TMMOpenDialog : public Vcl::TOpenDialog, private platform::FileDialogPreview
{
public:
    explicit TMMOpenDialog(Vcl::TComponent* owner);
    ~TMMOpenDialog() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    bool Execute() override;

    const Vcl::AnsiString& PreviewHint() const noexcept { return m_previewHint; }
    void SetPreviewHint(const Vcl::AnsiString& value);
    bool ShowPreview() const noexcept { return m_showPreview; }
    void SetShowPreview(bool value);
    TIsSupportedFileEvent OnIsSupportedFile;

    // Whether the kit handles the file by its extension (ASCII case ignored).
    static bool IsKitFile(const Vcl::AnsiString& fileName);

    // The preview's parts.
    TPMultiImage* PreviewImage() const noexcept { return m_image; }
    Vcl::TLabel* PreviewSize() const noexcept { return m_size; }
    Vcl::TCheckBox* PreviewSwitch() const noexcept { return m_switch; }

protected:
    bool CanChooseFile(const Vcl::AnsiString& fileName) override;
    void FileFocused(const Vcl::AnsiString& fileName) override;
    platform::FileDialogPreview* Preview() override { return this; }

private:
    // The preview as the provider reads it.
    platform::SIZE PictureSize() override;
    void PaintPicture(platform::HDC dc) override;
    std::u16string Text() override;
    std::u16string SwitchCaption() override;
    std::u16string SwitchHint() override;
    bool Shown() override { return m_showPreview; }
    void Switch(bool shown) override { SetShowPreview(shown); }

    void SwitchClicked_(Vcl::TObject* sender);
    void ShowFile_();

    Vcl::AnsiString m_previewHint;
    bool m_showPreview = true;
    Vcl::AnsiString m_current; // the list's current file
    TPMultiImage* m_image = nullptr;
    Vcl::TLabel* m_size = nullptr;
    Vcl::TCheckBox* m_switch = nullptr;
};

} // namespace Imaging
