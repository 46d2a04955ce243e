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

// The entries carry no dot, because ExtensionOf returns the text after it. A listed extension
// passes CanChooseFile without OnIsSupportedFile being asked, even for a wav that the preview
// cannot show.
constexpr const char* kKitExtensions[] = {"bmp",  "jpg", "jpeg", "gif", "png", "tif",
                                          "tiff", "wav", "mid",  "rmi", "avi", "mpg"};

// The name after the last separator, and the text after its last dot.
AnsiString NameOf(const AnsiString& path)
{
    const char* text = path.c_str();
    // Both separators count. A path without one is taken whole, and a path ending in one gives an
    // empty name.
    int at = path.Length();
    while (at > 0 && text[at - 1] != '/' && text[at - 1] != '\\')
        --at;
    return AnsiString(text + at, path.Length() - at);
}

AnsiString ExtensionOf(const AnsiString& path)
{
    // Only the name is searched, so a dot in a folder does not count: "C:\a.b\readme" has no
    // extension.
    const AnsiString name = NameOf(path);
    const char* text = name.c_str();
    // The search runs from the end, so "scan.old.png" gives "png" and "scan." gives the empty
    // string.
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
    // Default(true) agrees with the initial value of m_showPreview. Forms leave out a property
    // that is at its default, so the two have to change together.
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

TMMOpenDialog::TMMOpenDialog(TComponent* owner) : TOpenDialog(owner)
{
    SetFilter(Private::ResText(Private::IDS_DIALOG_FILTER));
    // The dialog is the owner of the three controls, which is why the members are plain pointers
    // and the destructor releases nothing.
    m_image = Create<TPMultiImage>(this);
    m_image->SetBestFit(true);
    m_image->SetCenter(true);
    m_image->SetBounds(0, 0, 160, 160);
    m_size = Create<TLabel>(this);
    m_size->SetBounds(0, 164, 160, 16);
    m_switch = Create<TCheckBox>(this);
    m_switch->SetBounds(0, 184, 160, 17);
    // Checked before OnClick is connected, so SwitchClicked_ does not run during construction.
    m_switch->SetChecked(true);
    m_switch->OnClick = TNotifyEvent(this, &TMMOpenDialog::SwitchClicked_);
    SetPreviewHint(Private::ResText(Private::IDS_PREVIEW));
}

bool TMMOpenDialog::Execute()
{
    // The view may still hold the last run's picture, so it is emptied before the base class opens
    // the dialog.
    m_current = AnsiString();
    ShowFile_();
    return TOpenDialog::Execute();
}

platform::SIZE TMMOpenDialog::PictureSize()
{
    // The size of the view, not of the image: BestFit scales the image into it.
    return {m_image->Width(), m_image->Height()};
}

void TMMOpenDialog::PaintPicture(platform::HDC dc)
{
    m_image->PaintWindow(dc);
}

std::u16string TMMOpenDialog::Text()
{
    return AnsiToWindowText(m_size->Caption());
}

std::u16string TMMOpenDialog::SwitchCaption()
{
    return AnsiToWindowText(m_switch->Caption());
}

std::u16string TMMOpenDialog::SwitchHint()
{
    return AnsiToWindowText(m_switch->Hint());
}

void TMMOpenDialog::SetPreviewHint(const AnsiString& value)
{
    m_previewHint = value;
    m_switch->SetCaption(value);
    m_switch->SetHint(value);
}

void TMMOpenDialog::SetShowPreview(bool value)
{
    // Stored before the check box changes: the click that SetChecked raises then finds both values
    // equal in SwitchClicked_ and stops there.
    m_showPreview = value;
    if (m_switch->Checked() != value)
        m_switch->SetChecked(value); // its click comes back here with the same value
    m_image->SetVisible(value);
    m_size->SetVisible(value);
    // A file focused while the preview was off was only remembered in m_current; it is loaded now.
    ShowFile_();
}

void TMMOpenDialog::SwitchClicked_(TObject*)
{
    if (m_switch->Checked() != m_showPreview)
        SetShowPreview(m_switch->Checked());
}

void TMMOpenDialog::FileFocused(const AnsiString& fileName)
{
    m_current = fileName;
    ShowFile_();
}

void TMMOpenDialog::ShowFile_()
{
    if (!m_showPreview)
        return;
    // A file that cannot be shown never fails the dialog: the preview says so.
    try {
        if (m_current.IsEmpty())
            m_image->Clear();
        else
            m_image->LoadFromFile(m_current);
    } catch (const Exception&) {
        // A failed LoadFromFile keeps the earlier image, which would then stand beside the wrong
        // file name.
        m_image->Clear();
    }
    m_size->SetCaption(m_image->Empty()
                           ? Private::ResText(Private::IDS_NO_PREVIEW)
                           : AnsiString::_Format(Private::ResText(Private::IDS_PREVIEW_SIZE).c_str(),
                                                 m_image->ImageWidth(), m_image->ImageHeight()));
}

TMMOpenDialog::~TMMOpenDialog() = default;

bool TMMOpenDialog::IsKitFile(const AnsiString& fileName)
{
    // A file without an extension gives an empty string, which matches no entry.
    const AnsiString extension = ExtensionOf(fileName);
    for (const char* kit : kKitExtensions)
        if (SameText(extension, kit))
            return true;
    return false;
}

bool TMMOpenDialog::CanChooseFile(const AnsiString& fileName)
{
    if (IsKitFile(fileName))
        return true;
    // A handler that leaves the flag alone refuses the file, just as having no handler does.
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
