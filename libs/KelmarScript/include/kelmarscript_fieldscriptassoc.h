// FieldScriptAssoc: binds a field to its automation object under a key ("Field://",
// the document key, "/" and the field's path by default), and keeps the field alive
// while it is registered.
#pragma once

#include "kelmarscript_ifieldimpl.h"
#include "kelmarscript_scriptassoct.h"

#include <Holdwell_AutoPtr.h>
#include <kelmardoc_field.h>

namespace KelmarScript {

class FieldScriptAssoc : public ScriptAssocT<IFieldImpl>
{
public:
    FieldScriptAssoc(const String& key, Holdwell::AutoPtr<KelmarDoc::Field> field,
                     Holdwell::CoPtr<IFieldImpl> fieldImpl);

    String GetType() const override { return u"Field"; }
    bool IsComplete() const override { return !m_pField.IsNull() && !m_pImpl.IsNull(); }

private:
    Holdwell::AutoPtr<KelmarDoc::Field> m_pField;
};

} // namespace KelmarScript
