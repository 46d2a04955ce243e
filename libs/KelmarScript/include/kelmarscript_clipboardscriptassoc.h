// ClipboardScriptAssoc: binds the clipboard's automation object, always under the
// key "Clipboard", so every script of a processor shares one clipboard object; and
// its factory.
#pragma once

#include "kelmarscript_iclipboardimpl.h"
#include "kelmarscript_scriptassoct.h"

#include <Holdwell_RefObject.h>

namespace KelmarScript {

class ClipboardScriptAssoc : public ScriptAssocT<IClipboardImpl>
{
public:
    explicit ClipboardScriptAssoc(Holdwell::CoPtr<IClipboardImpl> clipboardImpl);

    String GetType() const override { return u"Clipboard"; }
    bool IsComplete() const override { return !m_pImpl.IsNull(); }
};

class ClipboardScriptAssocFactory : public Actwell::ScriptAssocFactory, public Holdwell::RefObject
{
public:
    ClipboardScriptAssocFactory();

    Actwell::ScriptAssocPtr CreateScriptAssoc(bool withAutomationObject) override;
    String GetDefaultKey() const override { return u"Clipboard"; }
};

} // namespace KelmarScript
