#include <kelmarscript_iclipboardimpl.h>

namespace KelmarScript {

IClipboardImpl::IClipboardImpl()
{
    Init();
}

IClipboardImpl::~IClipboardImpl() = default;

void IClipboardImpl::SetObjectStorage(Holdwell::AutoPtr<Actwell::ScriptProcessor> processor)
{
    m_pObjectStorage = processor;
}

} // namespace KelmarScript
