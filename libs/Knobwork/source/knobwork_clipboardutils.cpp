#include "knobwork_clipboardutils.h"

#include <Faulter_Errors.h>
#include <Paneler_GlobalMemory.h>
#include <Paneler_WinClipboard.h>

#include <cstddef>

namespace Knobwork {

namespace {

constexpr const char* kModule = "source\\knobwork_clipboardutils";

void RestoreContent(const Paneler::GlobalMemory& saved, UINT format)
{
    Paneler::WinClipboard clipboard;
    clipboard.SetContent(saved, format);
}

} // namespace

void PasteStringWithHelpOfClipboard(IClipboardClient* pClient, Textura::StringT<char16_t> text,
                                    bool keepClipboard)
{
    FAULTER_ASSERT(pClient != NULL, kModule, __LINE__);
    Paneler::GlobalMemory saved; // freed on every way out
    UINT format = 0;
    bool hasSaved = false;
    {
        Paneler::WinClipboard clipboard;
        if (keepClipboard)
            hasSaved = clipboard.GetContent(saved, format);
        clipboard.SetText(Textura::LightStringT<char16_t>(text.c_str(), text.Length()));
    }
    try {
        pClient->PasteFromClipboard();
    } catch (...) {
        // What the user had copied is not lost to a failing paste.
        if (hasSaved) {
            try {
                RestoreContent(saved, format);
            } catch (...) {
                // The paste's own failure is the one the caller hears of.
            }
        }
        throw;
    }
    if (hasSaved)
        RestoreContent(saved, format);
}

} // namespace Knobwork
