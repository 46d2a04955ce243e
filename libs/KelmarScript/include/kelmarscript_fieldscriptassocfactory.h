// FieldScriptAssocFactory: made by a caller around one field for one lookup in a
// script processor. Its default key is "Field://", the key of the field's document,
// "/" and the field's path; empty for a field of no document.
#pragma once

#include <Actwell_EventScripts.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <kelmardoc_field.h>

namespace KelmarScript {

class FieldScriptAssocFactory : public Actwell::ScriptAssocFactory, public Holdwell::RefObject
{
public:
    // An empty field is the assertion "!m_pField.IsEmpty()".
    FieldScriptAssocFactory(Holdwell::AutoPtr<KelmarDoc::Field> field, const String& key);

    Actwell::ScriptAssocPtr CreateScriptAssoc(bool withAutomationObject) override;
    String GetDefaultKey() const override;

private:
    Holdwell::AutoPtr<KelmarDoc::Field> m_pField;
};

} // namespace KelmarScript
