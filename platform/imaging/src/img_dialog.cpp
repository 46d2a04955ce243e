// The picture open dialog: the kit's filter and the check of the files chosen.
#include "platform/imaging/mmdialog.h"

#include "img_resources.h"

#include <platform/imaging/graphics.h>
#include <platform/messagebox.h>
#include <platform/vcl/graphics.h>
#include <platform/vcl/vcl_filestreams.h>
#include <platform/winuser.h>

namespace Imaging {

using namespace Vcl;

namespace {

constexpr const char* kKitExtensions[] = {"bmp",  "jpg", "jpeg", "gif", "png", "tif",
                                          "tiff", "wav", "mid",  "rmi", "avi", "mpg"};

// The name after the last separator, and the text after its last dot.
AnsiString NameOf(const AnsiString& path)
{
    const char* text = path.c_str();
    int at = path.Length();
    while (at > 0 && text[at - 1] != '/' && text[at - 1] != '\\')
        --at;
    return AnsiString(text + at, path.Length() - at);
}

AnsiString ExtensionOf(const AnsiString& path)
{
    const AnsiString name = NameOf(path);
    const char* text = name.c_str();
    for (int i = name.Length() - 1; i >= 0; --i)
        if (text[i] == '.')
            return AnsiString(text + i + 1, name.Length() - i - 1);
    return AnsiString();
}

} // namespace

const TTypeInfo kTIsSupportedFileEventTypeInfo = MethodType<TIsSupportedFileEvent>("TIsSupportedFileEvent");

TClass TMMOpenDialog::ClassInfo()
{
    using T = TMMOpenDialog;
    static constexpr TPropInfo kProperties[] = {
        {"PreviewHint", &kAnsiStringTypeInfo, Read<&T::PreviewHint>, Write<&T::SetPreviewHint>},
        {"ShowPreview", &kBooleanTypeInfo, Read<&T::ShowPreview>, Write<&T::SetShowPreview>, Default(true)},
        {"OnIsSupportedFile", &kTIsSupportedFileEventTypeInfo, Read<&T::OnIsSupportedFile>,
         Write<&T::OnIsSupportedFile>},
    };
    static constexpr TClassInfo kClass = {
        "TMMOpenDialog", &TOpenDialog::ClassInfo, &ComponentFactory<TMMOpenDialog>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TMMOpenDialog::ClassType() const
{
    return ClassInfo();
}

TMMOpenDialog::TMMOpenDialog(TComponent* owner)
    : TOpenDialog(owner), m_previewHint(Private::ResText(Private::IDS_PREVIEW))
{
    SetFilter(Private::ResText(Private::IDS_DIALOG_FILTER));
}

TMMOpenDialog::~TMMOpenDialog() = default;

bool TMMOpenDialog::IsKitFile(const AnsiString& fileName)
{
    const AnsiString extension = ExtensionOf(fileName);
    for (const char* kit : kKitExtensions)
        if (SameText(extension, kit))
            return true;
    return false;
}

AnsiString TMMOpenDialog::PreviewText(const AnsiString& fileName)
{
    // A file that cannot be previewed never fails the dialog.
    try {
        TPicture picture;
        picture.LoadFromFile(fileName);
        if (auto* image = dynamic_cast<TFileImage*>(picture.Graphic()))
            image->Decode(); // the preview shows it: a file cut short has none
        if (picture.Width() > 0 && picture.Height() > 0)
            return AnsiString::_Format(Private::ResText(Private::IDS_PREVIEW_SIZE).c_str(), picture.Width(),
                                       picture.Height());
    } catch (const Exception&) {
    }
    return Private::ResText(Private::IDS_NO_PREVIEW);
}

bool TMMOpenDialog::CanChooseFile(const AnsiString& fileName)
{
    if (IsKitFile(fileName))
        return true;
    bool supported = false;
    if (OnIsSupportedFile)
        OnIsSupportedFile(this, fileName, supported);
    if (supported)
        return true;
    const AnsiString text =
        AnsiString::_Format(Private::ResText(Private::IDS_NOT_SUPPORTED).c_str(), NameOf(fileName));
    platform::MessageBox(platform::GetActiveWindow(), AnsiToWindowText(text).c_str(),
                         AnsiToWindowText(Title()).c_str(), platform::MB_OK | platform::MB_ICONWARNING);
    return false;
}

} // namespace Imaging
