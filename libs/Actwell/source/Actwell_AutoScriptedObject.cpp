#include "Actwell_AutoScriptedObject.h"

#include "Actwell_ScriptProcessor.h"

namespace Actwell {

void AutoScriptedObject::UnregisterScriptAssoc()
{
    if (m_pScriptAssoc.IsNull())
        return;
    const ScriptProcessorPtr processor = GetScriptProcessor();
    if (!processor.IsNull())
        processor->UnRegisterObject(m_pScriptAssoc->GetKey());
    m_pScriptAssoc = nullptr;
}

} // namespace Actwell
