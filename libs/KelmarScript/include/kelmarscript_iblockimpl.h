// IBlockImpl: the automation object through which a script sees one block: its key
// and label, its place in the block tree and its fields.
//
// Members (DISPIDs in this order; a property takes two, put then get):
//
//   | member              | kind     | ids   | member              | kind     | ids   |
//   |---------------------|----------|-------|---------------------|----------|-------|
//   | Document            | property | 1-2   | FindField           | method   | 15    |
//   | HasParent           | property | 3-4   | Block               | method   | 16    |
//   | IsRoot              | property | 5-6   | Field               | method   | 17    |
//   | Key                 | property | 7-8   | GetChildFieldCount  | method   | 18    |
//   | Parent              | property | 9-10  | FindChildFieldByPos | method   | 19    |
//   | ContainsChildBlocks | method   | 11    | CreateGroupField    | method   | 20    |
//   | ChildBlockCount     | property | 12-13 | GetChildField       | method   | 21    |
//   | ContainsField       | method   | 14    | DisplayLabel        | property | 22-23 |
//
// The block is held without a reference (the block owns its association, which owns
// this object); the association clears it when it lets go of the object, after
// which every member answers DISP_E_MEMBERNOTFOUND.
#pragma once

#include <Actwell_DynamicObject.h>
#include <Actwell_ScriptProcessor.h>
#include <Holdwell_AutoPtr.h>
#include <Textura_String.h>

namespace KelmarDoc {
class Block;
}

namespace KelmarScript {

class IBlockImpl : public Actwell::DynamicObject
{
public:
    using String = Textura::StringT<char16_t>;

    Holdwell::AutoPtr<KelmarDoc::Block> GetBlock();
    Holdwell::AutoPtrC<KelmarDoc::Block> GetBlock() const;
    void SetObjectStorage(Holdwell::AutoPtr<Actwell::ScriptProcessor> processor);
    // The association's goodbye: the block may go away from now on.
    void ReleaseBlock_() { m_pBlock = nullptr; }

    HRESULT KeyPropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT Document_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT Block_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT Field_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT ParentPropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT IsRootPropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT HasParentPropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT ContainsChildBlocks_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                           EXCEPINFO* excepInfo);
    HRESULT ContainsField_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT FindField_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT ChildBlockCount_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                         EXCEPINFO* excepInfo);
    HRESULT GetChildFieldCount_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                          EXCEPINFO* excepInfo);
    HRESULT FindChildFieldByPos_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                           EXCEPINFO* excepInfo);
    HRESULT CreateGroupField_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                        EXCEPINFO* excepInfo);
    HRESULT GetChildField_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT DisplayLabel_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);

protected:
    explicit IBlockImpl(Holdwell::AutoPtr<KelmarDoc::Block> block);
    ~IBlockImpl() override;

    HRESULT vInvoke(const String& name, DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                    VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

private:
    Holdwell::AutoPtr<Actwell::ScriptProcessor> m_pObjectStorage;
    KelmarDoc::Block* m_pBlock;
};

} // namespace KelmarScript
