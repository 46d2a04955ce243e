/*
 * Makes associations for the clipboard's automation object. Association and factory both use the
 * fixed key "Clipboard", so a caller has no key to choose.
 */
#include <kelmarscript_clipboardscriptassoc.h>

namespace KelmarScript {

ClipboardScriptAssoc::ClipboardScriptAssoc(Holdwell::CoPtr<IClipboardImpl> clipboardImpl)
    : ScriptAssocT(u"Clipboard", clipboardImpl, "m_pClipboardImpl.IsBound()",
                   "source\\kelmarscript_clipboardscriptassoc")
{}

ClipboardScriptAssocFactory::ClipboardScriptAssocFactory() : ScriptAssocFactory(u"Clipboard") {}

Actwell::ScriptAssocPtr ClipboardScriptAssocFactory::CreateScriptAssoc(bool withAutomationObject)
{
    // A probe leaves this unbound and serves for comparison only; asking it for its dispatch
    // object raises the assertion.
    Holdwell::CoPtr<IClipboardImpl> impl;
    if (withAutomationObject)
        impl = Actwell::MakeDynamicObject<IClipboardImpl>();
    return Actwell::ScriptAssocPtr(new Holdwell::AutoObject<ClipboardScriptAssoc, Holdwell::RefObject>(impl));
}

} // namespace KelmarScript
