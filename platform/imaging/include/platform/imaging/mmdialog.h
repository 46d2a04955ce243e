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
// PreviewHint (default "Preview") is the caption and hint of the preview's switch and
// ShowPreview its state; "%d x %d pixels" and "No preview" are the preview's texts.
//
// Threads: the user-interface thread only.
#pragma once

#include <platform/vcl/dialogs.h>

namespace Imaging {

using TIsSupportedFileEvent =
    Vcl::TEvent<void(Vcl::TObject* Sender, const Vcl::AnsiString& FileName, bool& Supported)>;
extern const Vcl::TTypeInfo kTIsSupportedFileEventTypeInfo;

class TMMOpenDialog : public Vcl::TOpenDialog
{
public:
    explicit TMMOpenDialog(Vcl::TComponent* owner);
    ~TMMOpenDialog() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    const Vcl::AnsiString& PreviewHint() const noexcept { return m_previewHint; }
    void SetPreviewHint(const Vcl::AnsiString& value) { m_previewHint = value; }
    bool ShowPreview() const noexcept { return m_showPreview; }
    void SetShowPreview(bool value) { m_showPreview = value; }
    TIsSupportedFileEvent OnIsSupportedFile;

    // Whether the kit handles the file by its extension (ASCII case ignored).
    static bool IsKitFile(const Vcl::AnsiString& fileName);
    // What the preview shows of a file: "%d x %d pixels" for a picture the kit reads,
    // else "No preview".
    static Vcl::AnsiString PreviewText(const Vcl::AnsiString& fileName);

protected:
    bool CanChooseFile(const Vcl::AnsiString& fileName) override;

private:
    Vcl::AnsiString m_previewHint;
    bool m_showPreview = true;
};

} // namespace Imaging
