/*
 * Builds the association that ties a block to its automation object, for a lookup in a script
 * processor. The constructor refuses an empty block; a full association is also handed to the
 * block, which makes the one it held before unregister itself.
 */
#include "kelmarscript_handover.h"

#include <kelmarscript_blockscriptassoc.h>
#include <kelmarscript_blockscriptassocfactory.h>

#include <Faulter_Errors.h>

namespace KelmarScript {

namespace {
constexpr const char* kFile = "source\\kelmarscript_blockscriptassocfactory";
}

BlockScriptAssocFactory::BlockScriptAssocFactory(Holdwell::AutoPtr<KelmarDoc::Block> block, const String& key)
    : ScriptAssocFactory(key), m_pBlock(block)
{
    if (m_pBlock.IsNull())
        Faulter::ThrowAssertException("!m_pBlock.IsEmpty()", kFile, __LINE__);
}

Actwell::ScriptAssocPtr BlockScriptAssocFactory::CreateScriptAssoc(bool withAutomationObject)
{
    // Stays unbound for a probe, whose GetDispatchObject raises the assertion.
    Holdwell::CoPtr<IBlockImpl> impl;
    if (withAutomationObject)
        impl = Actwell::MakeDynamicObject<IBlockImpl>(m_pBlock);
    const Actwell::ScriptAssocPtr assoc(
        new Holdwell::AutoObject<BlockScriptAssoc, Holdwell::RefObject>(GetKey(), m_pBlock, impl));
    // A probe made only to be compared stays the caller's: the block keeps the
    // association that its processor registered.
    if (withAutomationObject)
        Private::HandToSource(*m_pBlock, assoc);
    return assoc;
}

BlockScriptAssocFactory::String BlockScriptAssocFactory::GetDefaultKey() const
{
    if (m_pBlock.IsNull())
        Faulter::ThrowAssertException("!m_pBlock.IsEmpty()", kFile, __LINE__);
    return u"Block://" + m_pBlock->GetKey().GetText();
}

} // namespace KelmarScript
