#include "KelmarDef_DefinitionObjects.h"
#include "KelmarDef_DefinitionSet.h"
#include "KelmarDef_Keys.h"
#include "KelmarDef_Segment.h"

#include <Faulter_Errors.h>

namespace KelmarDef {

namespace {

constexpr const char* kFile = "KelmarDef_KeyConversions";

} // namespace

BlockKey DocKeyToRootBlockKey(const DocKey& key, const Holdwell::CoPtrC<IDefinitionSet>& set)
{
    Holdwell::CoPtrC<IDocumentDef> pDocDef;
    if (!set->FindDocumentDef(key.GetType_(), pDocDef) || pDocDef.IsNull())
        ::Faulter::ThrowAssertException("!pDocDef.IsEmpty()", kFile, __LINE__);
    // A missing root block definition or segment fails as a null pointer does.
    const Holdwell::CoPtrC<IBlockDef> root = pDocDef->GetRootBlockDef();
    const Holdwell::CoPtrC<ISegment> segment = root->GetSegment();
    return BlockKey(segment->GetID(), key.GetCode());
}

DocKey RootBlockKeyToDocKey(const BlockKey& key, const Holdwell::CoPtrC<IDocumentDef>& pDocDef)
{
    if (pDocDef.IsNull())
        ::Faulter::ThrowAssertException("!pDocDef.IsEmpty()", kFile, __LINE__);
    return DocKey(pDocDef->GetID(), key.GetCode());
}

} // namespace KelmarDef
