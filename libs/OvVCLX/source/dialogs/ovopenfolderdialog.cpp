#include "ovopenfolderdialog.h"

#include <Faulter_Errors.h>
#include <Textura_Compare.h>
#include <Vexbind_CoInit.h>
#include <vosk_ComErrors.h>

#include <platform/comapi.h>
#include <platform/shell.h>
#include <platform/vcl/vcl_registry.h>
#include <platform/winuser.h>

#include <string>

namespace orvBasePkg {

using namespace Vcl;

namespace {

constexpr unsigned kBrowseFlags =
    platform::BIF_NEWDIALOGSTYLE | platform::BIF_EDITBOX | platform::BIF_STATUSTEXT;
static_assert(kBrowseFlags == 0x0054);
// The longest path the shell's long form is asked for.
constexpr unsigned kLongPath = 32768;

bool SameIgnoringCase(const Textura::StringT<char16_t>& a, const Textura::StringT<char16_t>& b)
{
    return Textura::StrCompareIC(a.c_str(), a.Length(), b.c_str(), b.Length()) == 0;
}

int BrowseCallback(platform::HWND window, unsigned message, platform::LPARAM lParam, platform::LPARAM data)
{
    if (message == platform::BFFM_INITIALIZED) {
        if (data != 0)
            platform::SendMessageW(window, platform::BFFM_SETSELECTIONA, 1, data);
    } else if (message == platform::BFFM_SELCHANGED) {
        char path[platform::MAX_PATH] = {};
        if (platform::SHGetPathFromIDListA(reinterpret_cast<platform::PCIDLIST_ABSOLUTE>(lParam), path))
            platform::SendMessageW(window, platform::BFFM_SETSTATUSTEXTA, 0,
                                   reinterpret_cast<platform::LPARAM>(path));
    }
    return 0;
}

// Frees the browser's item list through the shell's allocator.
void FreeItemList(platform::PIDLIST_ABSOLUTE list)
{
    IMalloc* allocator = nullptr;
    vosk::CheckComError(platform::SHGetMalloc(&allocator));
    allocator->Free(list);
    allocator->Release();
}

struct PaletteRegistration
{
    PaletteRegistration() { RegisterComponents("orv Dlg", {TOvOpenFolderDialog::ClassInfo()}); }
};
const PaletteRegistration g_Palette;

} // namespace

TOvOpenFolderDialog::TOvOpenFolderDialog(TComponent* Owner) : TOvComponent(Owner) {}

TClass TOvOpenFolderDialog::ClassInfo()
{
    using C = TOvOpenFolderDialog;
    static constexpr TPropInfo kProperties[] = {
        {"Title", &kWideStringTypeInfo, Read<&C::_GetTitle>, Write<&C::_SetTitle>, NoDefault,
         StoredBy<&C::_TitleIsStored>},
    };
    static constexpr TClassInfo kClass = {"TOvOpenFolderDialog",
                                          &TOvComponent::ClassInfo,
                                          &ComponentFactory<TOvOpenFolderDialog>,
                                          nullptr,
                                          {},
                                          kProperties};
    return &kClass;
}

TClass TOvOpenFolderDialog::ClassType() const
{
    return ClassInfo();
}

Textura::StringT<char16_t> TOvOpenFolderDialog::GetDefaultTitle() const
{
    return Textura::StringT<char16_t>(u"Select folder location");
}

Textura::StringT<char16_t> TOvOpenFolderDialog::GetTitle() const
{
    return m_Title.IsEmpty() ? GetDefaultTitle() : m_Title;
}

void TOvOpenFolderDialog::SetTitle(const Textura::StringT<char16_t>& value)
{
    const Textura::StringT<char16_t> title =
        SameIgnoringCase(value, GetDefaultTitle()) ? Textura::StringT<char16_t>() : value;
    if (!SameIgnoringCase(title, m_Title))
        m_Title = title;
}

bool TOvOpenFolderDialog::Execute(void* ownerWindow, Textura::StringT<char16_t>& path,
                                  const Textura::StringT<char>& initialFolder)
{
    const Vexbind::CoInit scope(COINIT_APARTMENTTHREADED);
    path = Textura::StringT<char16_t>();
    char16_t displayName[platform::MAX_PATH + 1] = {};
    const Textura::StringT<char16_t> title = GetTitle();
    platform::BROWSEINFOW info{};
    info.hwndOwner = static_cast<platform::HWND>(ownerWindow);
    info.pidlRoot = nullptr;
    info.pszDisplayName = displayName;
    info.lpszTitle = title.c_str();
    info.ulFlags = kBrowseFlags;
    info.lpfn = &BrowseCallback;
    info.lParam = initialFolder.IsEmpty() ? 0 : reinterpret_cast<platform::LPARAM>(initialFolder.c_str());
    platform::PIDLIST_ABSOLUTE list = platform::SHBrowseForFolderW(&info);
    if (!list)
        return false;
    char16_t buffer[platform::MAX_PATH] = {};
    if (!platform::SHGetPathFromIDListW(list, buffer)) {
        // A path past the buffer is no folder without a path: say so rather than
        // answer success with an empty path.
        std::u16string longer(kLongPath, u'\0');
        if (platform::SHGetPathFromIDListEx(list, longer.data(), kLongPath, platform::GPFIDL_DEFAULT)) {
            FreeItemList(list);
            const std::u16string head = std::u16string(longer.c_str()).substr(0, platform::MAX_PATH - 1);
            Faulter::ThrowException(u"The chosen folder's path is longer than 259 characters: %s",
                                    head.c_str());
        }
    }
    FreeItemList(list);
    path = Textura::StringT<char16_t>(buffer);
    return true;
}

} // namespace orvBasePkg
