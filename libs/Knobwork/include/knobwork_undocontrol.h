// Knobwork::IUndoControl: the undo and redo of a text control, as other components
// reach it without knowing the control's class. The names are the texts a menu shows
// beside "Undo" and "Redo" (empty where the control keeps none).
#pragma once

#include <Textura_String.h>

#include <platform/com.h>

namespace Knobwork {

struct IUndoControl : public IUnknown
{
    virtual bool CanRedo() = 0;
    virtual bool CanUndo() = 0;
    virtual void EmptyUndoBuffer() = 0;
    virtual Textura::StringT<char16_t> GetRedoName() = 0;
    virtual Textura::StringT<char16_t> GetUndoName() = 0;
    virtual void Redo() = 0; // nothing unless CanRedo
    virtual void Undo() = 0; // nothing unless CanUndo

protected:
    ~IUndoControl() = default;
};

} // namespace Knobwork

PLATFORM_DEFINE_UUID(Knobwork::IUndoControl, 0x90626DFA, 0xA0CB, 0x46DB, 0x94, 0x3A, 0x07, 0xA7, 0xBE, 0xA9,
                     0x03, 0x41);
