#include <kelmarscript_blockscriptassoc.h>

#include <kelmardoc_block.h>

namespace KelmarScript {

BlockScriptAssoc::BlockScriptAssoc(const String& key, Holdwell::AutoPtr<KelmarDoc::Block> block,
                                   Holdwell::CoPtr<IBlockImpl> blockImpl)
    : ScriptAssocT(key, blockImpl, "m_pBlockImpl.IsBound()", "source\\kelmarscript_blockscriptassoc"),
      m_pBlock(block.Get())
{}

BlockScriptAssoc::~BlockScriptAssoc()
{
    ReleaseBlock_();
}

void BlockScriptAssoc::UnregisterSelf()
{
    // The block calls this when it leaves its document or is destroyed: from here on
    // neither this association nor its automation object may reach it.
    ReleaseBlock_();
    ScriptAssocT::UnregisterSelf();
}

void BlockScriptAssoc::ReleaseBlock_()
{
    m_pBlock = nullptr;
    if (!m_pImpl.IsNull())
        m_pImpl->ReleaseBlock_();
}

} // namespace KelmarScript
