// BlockScriptAssoc: binds a block to its automation object under a key ("Block://"
// and the block key by default). The block holds the association and the
// association only points back at the block; when the association is unregistered
// or destroyed it tells the automation object that the block may go.
#pragma once

#include "kelmarscript_iblockimpl.h"
#include "kelmarscript_scriptassoct.h"

#include <Holdwell_AutoPtr.h>

namespace KelmarDoc {
class Block;
}

namespace KelmarScript {

class BlockScriptAssoc : public ScriptAssocT<IBlockImpl>
{
public:
    BlockScriptAssoc(const String& key, Holdwell::AutoPtr<KelmarDoc::Block> block,
                     Holdwell::CoPtr<IBlockImpl> blockImpl);
    ~BlockScriptAssoc() override;

    String GetType() const override { return u"Block"; }
    bool IsComplete() const override { return m_pBlock && !m_pImpl.IsNull(); }
    void UnregisterSelf() override;

private:
    void ReleaseBlock_();

    KelmarDoc::Block* m_pBlock;
};

} // namespace KelmarScript
