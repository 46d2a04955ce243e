// TDeadCharInterpreter: accented letters typed with dead keys, composed by the
// application itself for the text controls that offer Knobwork::ITextSelection. It
// watches every key of the application's loop before it is translated: a dead key is
// remembered (and swallowed), and the next key asks the application's composition
// function for the combined text, which goes into the control's selection. Keys it
// consumed are marked handled, so the control never sees them.
//
//   dead key, then            result
//   a letter it composes with the composition ("é"), both keys swallowed
//   a space                   the accent alone, the space swallowed
//   a letter it does not      the accent, then the letter ("´x")
//   another printable key     the accent, then the key reaches the control ("´5")
//   a second dead key         both accents ("´´")
//   Shift or Caps Lock        swallowed, the accent still waiting
//   a key that types nothing  nothing, the accent still waiting
//
// A read-only control, or one without the interface, gets nothing inserted: the key
// that completes the composition reaches it, and the accent is dropped. So is an accent
// when the focus moves before the next key.
//
// Main thread only (the application's loop).
#pragma once

#include <Textura_String.h>

#include <platform/vcl/vcl_appevents.h>

namespace orvBasePkg {

// True, filling `result`, when the dead character and the character combine.
using TComposeDeadChar = bool (*)(char16_t deadCharacter, char16_t character,
                                  Textura::StringT<char16_t>& result);

class TDeadCharInterpreter : public Vcl::TCustomApplicationEvents
{
public:
    TDeadCharInterpreter(Vcl::TComponent* Owner, TComposeDeadChar compose);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    // The accent waiting for the next key; 0 for none.
    char16_t PendingDeadChar() const noexcept { return m_DeadChar; }

private:
    void AppMessage_(platform::MSG& msg, bool& handled);
    // Into the selection of the text control of the message's window; false when there
    // is none or it is read-only.
    bool Insert_(platform::HWND window, const Textura::StringT<char16_t>& text);

    char16_t m_DeadChar = 0;
    platform::HWND m_DeadCharWindow = nullptr; // where the accent was typed
    TComposeDeadChar m_Compose;
};

// A new interpreter owned by `Owner`; it acts as long as it exists.
TDeadCharInterpreter* Create_DeadCharInterpreter(Vcl::TComponent* Owner, TComposeDeadChar compose);

} // namespace orvBasePkg
