#include <kelmarscript_ifieldimpl.h>

#include <kelmardoc_field.h>

namespace KelmarScript {

IFieldImpl::IFieldImpl(KelmarDoc::Field* field) : m_pField(field)
{
    Init();
}

IFieldImpl::~IFieldImpl()
{
    m_pObjectStorage = nullptr;
    m_pField.Reset();
}

Holdwell::AutoPtr<KelmarDoc::Field> IFieldImpl::GetField()
{
    return m_pField.Get() ? m_pField->Self() : Holdwell::AutoPtr<KelmarDoc::Field>();
}

void IFieldImpl::SetObjectStorage(Holdwell::AutoPtr<Actwell::ScriptProcessor> processor)
{
    m_pObjectStorage = processor;
}

} // namespace KelmarScript
