/*
 * Ties a field to its automation object; the base raises the given assertion text when none is
 * bound.
 */
#include <kelmarscript_fieldscriptassoc.h>

namespace KelmarScript {

FieldScriptAssoc::FieldScriptAssoc(const String& key, Holdwell::AutoPtr<KelmarDoc::Field> field,
                                   Holdwell::CoPtr<IFieldImpl> fieldImpl)
    : ScriptAssocT(key, fieldImpl, "m_pFieldImpl.IsBound()", "source\\kelmarscript_fieldscriptassoc"),
      m_pField(field)
{}

} // namespace KelmarScript
