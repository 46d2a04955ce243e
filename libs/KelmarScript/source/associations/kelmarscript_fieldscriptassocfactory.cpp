/*
 * Builds the association between a field and its automation object, and derives a default key from
 * the field's place in its document. Unlike the block and document factories, it does not hand the
 * new association to its source object.
 */
#include <kelmarscript_fieldscriptassoc.h>
#include <kelmarscript_fieldscriptassocfactory.h>

#include <Faulter_Errors.h>
#include <kelmardoc_document.h>

namespace KelmarScript {

namespace {
constexpr const char* kFile = "source\\kelmarscript_fieldscriptassocfactory";
}

FieldScriptAssocFactory::FieldScriptAssocFactory(Holdwell::AutoPtr<KelmarDoc::Field> field, const String& key)
    : ScriptAssocFactory(key), m_pField(field)
{
    if (m_pField.IsNull())
        Faulter::ThrowAssertException("!m_pField.IsEmpty()", kFile, __LINE__);
}

Actwell::ScriptAssocPtr FieldScriptAssocFactory::CreateScriptAssoc(bool withAutomationObject)
{
    Holdwell::CoPtr<IFieldImpl> impl;
    if (withAutomationObject)
        impl = Actwell::MakeDynamicObject<IFieldImpl>(m_pField.Get());
    return Actwell::ScriptAssocPtr(
        new Holdwell::AutoObject<FieldScriptAssoc, Holdwell::RefObject>(GetKey(), m_pField, impl));
}

FieldScriptAssocFactory::String FieldScriptAssocFactory::GetDefaultKey() const
{
    if (m_pField.IsNull())
        Faulter::ThrowAssertException("!m_pField.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtrC<KelmarDoc::Document> document = m_pField->GetDocument();
    // A field outside a document has no default key; the empty string tells the caller so.
    if (document.IsNull())
        return String();
    return u"Field://" + document->GetKey().GetText() + u"/" + m_pField->GetPath();
}

} // namespace KelmarScript
