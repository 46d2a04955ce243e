// The choice among the child block definitions of a block definition, which the
// user interface offers as a dynamic service of a session (registered under this
// interface's id) where a reader must map a block to a definition the position
// allows and the text does not decide.
#pragma once

#include <KelmarDef_DocumentDef.h>

#include <Holdwell_CoPtr.h>

#include <platform/com.h>

namespace KelmarDef {

struct ISelectChildBlockDef : public IUnknown
{
    // True with one of the parent's child block definitions in `out`; false when the
    // user declines.
    virtual bool SelectChildBlockDef(Holdwell::CoPtrC<IBlockDef> parent,
                                     Holdwell::CoPtrC<IBlockDef>& out) = 0;

protected:
    ~ISelectChildBlockDef() = default;
};

} // namespace KelmarDef

PLATFORM_DEFINE_UUID(KelmarDef::ISelectChildBlockDef, 0x26C12555, 0x0795, 0x41A6, 0x8F, 0xEC, 0x16, 0x1E,
                     0x5A, 0x0C, 0x6B, 0x27);
