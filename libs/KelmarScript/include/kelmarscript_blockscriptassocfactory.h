// BlockScriptAssocFactory: made by a caller around one block for one lookup in a
// script processor. Its default key is "Block://" and the block key's text; the
// association it makes with its automation object is handed to the block, which
// holds it from then on.
#pragma once

#include <Actwell_EventScripts.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <kelmardoc_block.h>

namespace KelmarScript {

class BlockScriptAssocFactory : public Actwell::ScriptAssocFactory, public Holdwell::RefObject
{
public:
    // An empty block is the assertion "!m_pBlock.IsEmpty()"; an empty key takes the
    // default key.
    BlockScriptAssocFactory(Holdwell::AutoPtr<KelmarDoc::Block> block, const String& key);

    Actwell::ScriptAssocPtr CreateScriptAssoc(bool withAutomationObject) override;
    String GetDefaultKey() const override;

private:
    Holdwell::AutoPtr<KelmarDoc::Block> m_pBlock;
};

} // namespace KelmarScript
