// The clipboard interfaces of the controls and the paste helper. A control that
// implements these with separate inner objects gives each a Holdwell::AggregatedUnknown
// on the control's own GetUnknown_() (made in the control's constructor, deleted in its
// destructor), so that a holder of either interface holds the whole control.
#pragma once

#include <Textura_String.h>

#include <platform/com.h>

namespace Knobwork {

struct IClipboardServer : public IUnknown
{
    virtual bool CanCopyToClipboard() = 0;
    virtual bool CanCutToClipboard() = 0;
    virtual void CopyToClipboard() = 0; // nothing unless CanCopyToClipboard
    virtual void CutToClipboard() = 0;  // nothing unless CanCutToClipboard

protected:
    ~IClipboardServer() = default;
};

struct IClipboardClient : public IUnknown
{
    virtual bool CanPasteFromClipboard() = 0;
    virtual void PasteFromClipboard() = 0; // nothing unless CanPasteFromClipboard

protected:
    ~IClipboardClient() = default;
};

// Inserts the text into the client as a paste of its own: the text goes on the
// clipboard and the client pastes it. With keepClipboard the clipboard's content in its
// first format is saved first and put back afterwards, also when the paste raises
// (whose exception then reaches the caller unchanged).
void PasteStringWithHelpOfClipboard(IClipboardClient* pClient, Textura::StringT<char16_t> text,
                                    bool keepClipboard);

} // namespace Knobwork

PLATFORM_DEFINE_UUID(Knobwork::IClipboardServer, 0xB02F91F5, 0x016A, 0x4589, 0xA8, 0x22, 0x59, 0x28, 0x3F, 0x65,
                     0x9A, 0x63);
PLATFORM_DEFINE_UUID(Knobwork::IClipboardClient, 0xBE45F0EB, 0x7773, 0x47E8, 0xBE, 0x60, 0x14, 0xA5, 0xE4, 0x6C,
                     0xC3, 0xEB);
