// The package's message boxes. They take the system's message-box type flags (button
// set 0x0F, icon 0xF0, default button 0xF00) and answer the system's button ids
// (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No). A box the user may
// switch off keeps the choice under the key "UnobtrusiveMessageBoxes" of the
// application's registry profile: one DWORD per message id in decimal, 1 show,
// 0 do not show, missing: show.
//
// Threads: the user-interface thread only.
#pragma once

#include <Hivemark_RegProfiler.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefPtr.h>
#include <Textura_String.h>

#include <platform/com.h>
#include <platform/vcl/vcl_sysutils.h>

namespace Vcl {
class Exception;
}

namespace orvBasePkg {

struct IMessageBox : public IUnknown
{
    // Lays the box out, shows it modally and answers the button's id (2 for a box
    // closed otherwise).
    virtual int ShowModal() = 0;
    virtual void ShowDontShowAgainBox(const Textura::StringT<char16_t>& caption) = 0;
    virtual void SetDontShowAgain(bool ticked) = 0;
    virtual bool GetDontShowAgain() = 0;

protected:
    ~IMessageBox() = default;
};

int MessageBoxExA(const Textura::StringT<char16_t>& text, const Textura::StringT<char16_t>& caption,
                  int flags);
// The box, owned by the application's main form, not shown yet.
Holdwell::CoPtr<IMessageBox> CreateMessageBox(const Textura::StringT<char16_t>& text,
                                              const Textura::StringT<char16_t>& caption, int flags);
// Shows the box with its check box unless the profile says not to; Shift held down
// counts as `force`. Answers 0 when nothing was shown; `show` ends as the choice
// (true: show next time). An empty profiler always shows and touches no key;
// registry failures propagate.
int UnobtrusiveMessageBoxEx(Holdwell::RefPtrC<Hivemark::RegProfiler> profiler, int id,
                            const Textura::StringT<char16_t>& text, const Textura::StringT<char16_t>& caption,
                            int flags, bool force, bool& show);
// A warning box (caption "Warning", flags 0x30) of the same kind.
void UnobtrusiveMessageBox(Holdwell::RefPtrC<Hivemark::RegProfiler> profiler, int id,
                           const Textura::StringT<char16_t>& text, bool force);
// Deletes the profile's key, so that every box shows again; an empty profiler is an
// assertion failure.
void ResetAllUnobtrusiveMessageBoxes(Holdwell::RefPtrC<Hivemark::RegProfiler> profiler);
// The exception's message, caption "Exception ", the error icon.
void ShowException(Vcl::Exception* e);

} // namespace orvBasePkg

PLATFORM_DEFINE_UUID(orvBasePkg::IMessageBox, 0x9408E343, 0x0BE4, 0x45BB, 0xA8, 0x8D, 0x8F, 0xE2, 0x34, 0xB4,
                     0xF2, 0xBB);
