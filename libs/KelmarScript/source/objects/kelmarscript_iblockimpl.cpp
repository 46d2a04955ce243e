/*
 * Serves what a script asks of one block: vInvoke looks the called name up in a static table, and
 * the operation found there checks the call, works on the block and stores the answer. Each
 * operation starts with GetBlock and answers DISP_E_MEMBERNOTFOUND when there is no block, before
 * it looks at flags or arguments. Blocks, fields and documents are handed back through the
 * processor in m_pObjectStorage, which the constructor doesn't set, so SetObjectStorage belongs
 * before the first call that returns an object.
 */
#include "kelmarscript_dispatchconventions.h"

#include <kelmarscript_iblockimpl.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_FieldDef.h>
#include <kelmardoc_block.h>
#include <kelmardoc_document.h>

namespace KelmarScript {

namespace {

constexpr const char16_t* kSource = u"KelmarScript::IBlockImpl";
constexpr const char* kFile = "source\\kelmarscript_iblockimpl";

using Actwell::ArgumentCount;
using Actwell::SourceArgument;

// The one argument of a method call as a position among `count` children.
HRESULT ReadIndex(WORD flags, DISPPARAMS* params, int count, int& index)
{
    if (FAILED(Private::CheckMethod(flags, params, 1)))
        return DISP_E_BADPARAMCOUNT;
    // A script variable can arrive as a reference to a variant; unwrapping it lets a variable
    // holding 2 work like the literal 2.
    const VARIANT& argument =
        Private::Dereferenced(SourceArgument(params, 0), "pArgumentNumber != NULL", kFile);
    // ReadNumber comes first since it fills the index that the comparisons test. With count 3 the
    // positions 0 to 2 pass, while -1 and 3 are refused; with count 0 no position passes.
    if (FAILED(Private::ReadNumber(argument, index)) || index < 0 || index >= count)
        return DISP_E_TYPEMISMATCH;
    return S_OK;
}

} // namespace

// Each name registered here has its row in the table of vInvoke, and the two lists must stay in
// step: a name without a row ends in DISP_E_MEMBERNOTFOUND. A null block is accepted, since the
// operations test for it.
IBlockImpl::IBlockImpl(Holdwell::AutoPtr<KelmarDoc::Block> block) : m_pBlock(block.Get())
{
    AddProperty(u"Document", VT_DISPATCH);
    AddProperty(u"HasParent", VT_BOOL);
    AddProperty(u"IsRoot", VT_BOOL);
    AddProperty(u"Key", VT_BSTR);
    AddProperty(u"Parent", VT_DISPATCH);
    AddMethod(u"ContainsChildBlocks", DISPATCH_METHOD);
    AddProperty(u"ChildBlockCount", VT_I4);
    AddMethod(u"ContainsField", DISPATCH_METHOD);
    AddMethod(u"FindField", DISPATCH_METHOD);
    AddMethod(u"Block", DISPATCH_METHOD);
    AddMethod(u"Field", DISPATCH_METHOD);
    AddMethod(u"GetChildFieldCount", DISPATCH_METHOD);
    AddMethod(u"FindChildFieldByPos", DISPATCH_METHOD);
    AddMethod(u"CreateGroupField", DISPATCH_METHOD);
    AddMethod(u"GetChildField", DISPATCH_METHOD);
    AddProperty(u"DisplayLabel", VT_BSTR);
    Init();
}

IBlockImpl::~IBlockImpl()
{
    m_pObjectStorage = nullptr;
}

// Asks the block for a pointer to itself through Self(); without a block the result is a null
// AutoPtr, which callers test with IsNull.
Holdwell::AutoPtr<KelmarDoc::Block> IBlockImpl::GetBlock()
{
    return m_pBlock ? m_pBlock->Self() : Holdwell::AutoPtr<KelmarDoc::Block>();
}

Holdwell::AutoPtrC<KelmarDoc::Block> IBlockImpl::GetBlock() const
{
    const KelmarDoc::Block* block = m_pBlock;
    return block ? block->Self() : Holdwell::AutoPtrC<KelmarDoc::Block>();
}

// The processor given here is the registry in which ReturnObject and StoreFound look for an object
// already registered for a block, field or document before they make a new one.
void IBlockImpl::SetObjectStorage(Holdwell::AutoPtr<Actwell::ScriptProcessor> processor)
{
    m_pObjectStorage = processor;
}

// Only the name decides which operation runs; the DISPID, interface id and locale go unused. The
// index of a faulty argument isn't set either, so a DISP_E_TYPEMISMATCH doesn't say which argument
// was refused.
HRESULT IBlockImpl::vInvoke(const String& name, DISPID, REFIID, LCID, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* excepInfo, UINT*)
{
    static const Private::Member<IBlockImpl> kMembers[] = {
        {u"Key", &IBlockImpl::KeyPropertyImpl},
        {u"Document", &IBlockImpl::Document_PropertyImpl},
        {u"Block", &IBlockImpl::Block_MethodImpl},
        {u"Field", &IBlockImpl::Field_MethodImpl},
        {u"Parent", &IBlockImpl::ParentPropertyImpl},
        {u"IsRoot", &IBlockImpl::IsRootPropertyImpl},
        {u"HasParent", &IBlockImpl::HasParentPropertyImpl},
        {u"ContainsChildBlocks", &IBlockImpl::ContainsChildBlocks_MethodImpl},
        {u"ContainsField", &IBlockImpl::ContainsField_MethodImpl},
        {u"FindField", &IBlockImpl::FindField_MethodImpl},
        {u"ChildBlockCount", &IBlockImpl::ChildBlockCount_PropertyImpl},
        {u"GetChildFieldCount", &IBlockImpl::GetChildFieldCount_MethodImpl},
        {u"FindChildFieldByPos", &IBlockImpl::FindChildFieldByPos_MethodImpl},
        {u"CreateGroupField", &IBlockImpl::CreateGroupField_MethodImpl},
        {u"GetChildField", &IBlockImpl::GetChildField_MethodImpl},
        {u"DisplayLabel", &IBlockImpl::DisplayLabel_PropertyImpl},
    };
    return Private::CallMember(*this, kMembers, name, flags, params, result, excepInfo);
}

HRESULT IBlockImpl::KeyPropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* excepInfo)
{
    const Holdwell::AutoPtr<KelmarDoc::Block> block = GetBlock();
    if (block.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    // The lambda runs only for a read and before this call returns, so it may capture locals by
    // reference. A write gets code 10002 and a text naming Block.Key.
    return Private::ReadOnlyProperty(flags, excepInfo, kSource, 10002, u"Block.Key", [&]() -> HRESULT {
        Private::StoreText(result, block->GetKey().GetText());
        return S_OK;
    });
}

HRESULT IBlockImpl::Document_PropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*)
{
    const Holdwell::AutoPtr<KelmarDoc::Block> block = GetBlock();
    if (block.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    // A write is refused here without a text, unlike a write to Key: the exception record stays as
    // it came.
    if (!(flags & DISPATCH_PROPERTYGET))
        return DISP_E_BADPARAMCOUNT;
    return Private::ReturnObject(m_pObjectStorage, block->GetDocument(), result);
}

HRESULT IBlockImpl::DisplayLabel_PropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* excepInfo)
{
    const Holdwell::AutoPtr<KelmarDoc::Block> block = GetBlock();
    if (block.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    return Private::ReadOnlyProperty(
        flags, excepInfo, kSource, 10021, u"Block.DisplayLabel", [&]() -> HRESULT {
            // The definition's own label, not the title a block of a session shows.
            const Holdwell::AutoPtr<KelmarDoc::Document> document = block->GetDocument();
            // The language comes from the definition set of the block's document, so the label
            // follows the document's definitions and not a setting of the script.
            const unsigned long language = document->GetDefinitionSet()->GetLanguage();
            Private::StoreText(result, block->GetBlockDef()->GetDisplayLabel(language));
            return S_OK;
        });
}

HRESULT IBlockImpl::ParentPropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* excepInfo)
{
    const Holdwell::AutoPtr<KelmarDoc::Block> block = GetBlock();
    if (block.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    return Private::ReadOnlyProperty(flags, excepInfo, kSource, 10004, u"Block.Parent", [&]() -> HRESULT {
        const Holdwell::AutoPtr<KelmarDoc::Block> parent = block->GetParentBlock();
        // A missing parent is an error with a text, not an Empty result, so a script that walks
        // upwards needs a test such as HasParent before reading Parent.
        if (parent.IsNull())
            return Private::ErrWithText(excepInfo, kSource, 10005,
                                        u"Block with key \"" + block->GetKey().GetText() +
                                            u"\" hasn't parent block");
        return Private::ReturnObject(m_pObjectStorage, parent, result);
    });
}

HRESULT IBlockImpl::HasParentPropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* excepInfo)
{
    const Holdwell::AutoPtr<KelmarDoc::Block> block = GetBlock();
    if (block.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    return Private::ReadOnlyProperty(flags, excepInfo, kSource, 10003, u"Block.HasParent", [&]() -> HRESULT {
        Private::StoreBool(result, block->GetParentBlock_() != nullptr);
        return S_OK;
    });
}

HRESULT IBlockImpl::IsRootPropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* excepInfo)
{
    const Holdwell::AutoPtr<KelmarDoc::Block> block = GetBlock();
    if (block.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    return Private::ReadOnlyProperty(flags, excepInfo, kSource, 10006, u"Block.IsRoot", [&]() -> HRESULT {
        // Tests GetParent_(), where HasParent tests GetParentBlock_(); the two properties rest on
        // different calls, so a change to one doesn't carry over to the other.
        Private::StoreBool(result, block->GetParent_() == nullptr);
        return S_OK;
    });
}

HRESULT IBlockImpl::ChildBlockCount_PropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*)
{
    const Holdwell::AutoPtr<KelmarDoc::Block> block = GetBlock();
    if (block.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    if (!(flags & DISPATCH_PROPERTYGET))
        return DISP_E_BADPARAMCOUNT;
    Private::StoreInt(result, block->GetChildBlockCount());
    return S_OK;
}

HRESULT IBlockImpl::ContainsChildBlocks_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                                   EXCEPINFO*)
{
    const Holdwell::AutoPtr<KelmarDoc::Block> block = GetBlock();
    if (block.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    if (FAILED(Private::CheckMethod(flags, params, 0)))
        return DISP_E_BADPARAMCOUNT;
    Private::StoreBool(result, block->ContainsChildBlocks());
    return S_OK;
}

HRESULT IBlockImpl::Block_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    const Holdwell::AutoPtr<KelmarDoc::Block> block = GetBlock();
    if (block.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    int index = 0;
    // The count is read anew at each call, so GetChildBlock is reached only with a position below
    // the current count. A refusal by ReadIndex is handed on unchanged.
    if (HRESULT hr = ReadIndex(flags, params, block->GetChildBlockCount(), index); FAILED(hr))
        return hr;
    return Private::ReturnObject(m_pObjectStorage, block->GetChildBlock(index), result);
}

HRESULT IBlockImpl::Field_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo)
{
    const Holdwell::AutoPtr<KelmarDoc::Block> block = GetBlock();
    if (block.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    if (FAILED(Private::CheckMethod(flags, params, 1)))
        return DISP_E_BADPARAMCOUNT;
    String tag;
    // Unwrapping comes before the exact-text test, which would refuse a reference. A variable
    // holding "100" is thus accepted, while the number 100 and an empty tag are refused.
    if (FAILED(Private::ReadExactText(
            Private::Dereferenced(SourceArgument(params, 0), "pArgument != NULL", kFile), tag)))
        return DISP_E_TYPEMISMATCH;
    KelmarDoc::FieldPtr field;
    // The true asks for a missing field to be made, so a script that merely reads Field can change
    // the document; the error is left for a tag that yields no field even then.
    if (!block->FindChildField(tag, field, true))
        return Private::ErrWithText(excepInfo, kSource, 10001,
                                    u"\nCouldn't create field with TagID=\"" + tag +
                                        u"\" in block with key " + block->GetKey().GetText());
    return Private::ReturnObject(m_pObjectStorage, field, result);
}

HRESULT IBlockImpl::GetChildFieldCount_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    const Holdwell::AutoPtr<KelmarDoc::Block> block = GetBlock();
    if (block.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    // Only a call whose value is used: a script's statement call carries
    // DISPATCH_METHOD alone.
    if (!(flags & DISPATCH_PROPERTYGET))
        return DISP_E_BADPARAMCOUNT;
    // Without an argument all child fields are counted, with one only those of that tag. ReadText
    // turns the number 100 into "100", where Field insists on a text. An empty tag is a type
    // mismatch and doesn't fall back to the full count.
    switch (ArgumentCount(params)) {
    case 0:
        Private::StoreInt(result, block->GetChildFieldCount());
        return S_OK;
    case 1: {
        String tag;
        if (FAILED(Private::ReadText(
                Private::Dereferenced(SourceArgument(params, 0), "pArgument != NULL", kFile), tag)))
            return DISP_E_TYPEMISMATCH;
        Private::StoreInt(result, block->GetChildFieldCount(tag));
        return S_OK;
    }
    default:
        return DISP_E_BADPARAMCOUNT;
    }
}

HRESULT IBlockImpl::GetChildField_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    const Holdwell::AutoPtr<KelmarDoc::Block> block = GetBlock();
    if (block.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    // Refused here, as Block refuses its index: the field array would assert.
    int index = 0;
    if (HRESULT hr = ReadIndex(flags, params, block->GetChildFieldCount(), index); FAILED(hr))
        return hr;
    const KelmarDoc::FieldPtr field = block->GetChildField(index);
    // Should a position in range still give no field, the call ends in DISP_E_EXCEPTION with the
    // exception record left unfilled.
    if (field.IsNull())
        return DISP_E_EXCEPTION;
    return Private::ReturnObject(m_pObjectStorage, field, result);
}

HRESULT IBlockImpl::FindChildFieldByPos_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                                   EXCEPINFO*)
{
    const Holdwell::AutoPtr<KelmarDoc::Block> block = GetBlock();
    if (block.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    if (FAILED(Private::CheckMethod(flags, params, 3)))
        return DISP_E_BADPARAMCOUNT;
    // The arguments are tag, repetition and result variable, and the last is checked first.
    // Nothing is written to it until the other two have been read, so a refused call leaves the
    // script's variable as it was.
    const VARIANT& out = SourceArgument(params, 2);
    if (!Private::IsResultVariable(out))
        return DISP_E_TYPEMISMATCH;
    VARIANT& variable = Private::ResultVariable(out, "pArgumentResult != NULL", kFile);
    int repetition = 0;
    if (FAILED(Private::ReadNumber(
            Private::Dereferenced(SourceArgument(params, 1), "pArgumentNumber != NULL", kFile), repetition)))
        return DISP_E_TYPEMISMATCH;
    String tag;
    if (FAILED(Private::ReadText(
            Private::Dereferenced(SourceArgument(params, 0), "pArgumentTagID != NULL", kFile), tag)))
        return DISP_E_TYPEMISMATCH;
    KelmarDoc::FieldPtr field;
    // This lookup takes no flag for making a field. Nothing found is an ordinary answer: the
    // variable becomes Empty, the result false and the call S_OK.
    const bool found = block->FindChildField(KelmarDoc::FieldLocus(tag, repetition), field);
    Private::StoreFound(m_pObjectStorage, field, variable);
    Private::StoreBool(result, found);
    return S_OK;
}

HRESULT IBlockImpl::ContainsField_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    const Holdwell::AutoPtr<KelmarDoc::Block> block = GetBlock();
    if (block.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    return Private::AnswerForText(flags, params, result, [&](const String& path) {
        KelmarDoc::FieldPtr field;
        // The flag is false here and true in FindField, which hands the field out; this call needs
        // only the bool and drops the field.
        return block->FindDescendantField(path, field, false);
    });
}

HRESULT IBlockImpl::FindField_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    const Holdwell::AutoPtr<KelmarDoc::Block> block = GetBlock();
    if (block.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    return Private::AnswerIntoVariable(flags, params, result, false, kFile,
                                       [&](const String& path, VARIANT& variable) {
                                           KelmarDoc::FieldPtr field;
                                           const bool found = block->FindDescendantField(path, field, true);
                                           Private::StoreFound(m_pObjectStorage, field, variable);
                                           return found;
                                       });
}

HRESULT IBlockImpl::CreateGroupField_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    const Holdwell::AutoPtr<KelmarDoc::Block> block = GetBlock();
    if (block.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    return Private::AnswerIntoVariable(
        flags, params, result, false, kFile, [&](const String& tag, VARIANT& variable) {
            // A new field every time, then its sub-fields in definition order; what was
            // made before a failing sub-field stays in the document.
            const KelmarDoc::FieldPtr field = block->CreateChildField(tag, String());
            // Starts as true so that a field without a definition, or one whose definition has no
            // sub-fields, counts as complete.
            bool complete = true;
            const Holdwell::AutoPtrC<KelmarDef::FieldDef> fieldDef = field->GetFieldDef();
            if (!fieldDef.IsNull()) {
                // The first failure ends the loop. With three sub-field definitions and the second
                // failing, the first sub-field has been made and the third is not tried.
                for (auto it = fieldDef->GetChildFieldDefsIterator(); complete && !it.AtEnd(); it.Next()) {
                    KelmarDoc::FieldPtr child;
                    complete = field->FindChildField(it.c_At()->GetTagID(), child, true);
                }
            }
            // A null field makes the variable Empty, so the script isn't handed a partly built
            // group; the false result tells it the same.
            Private::StoreFound(m_pObjectStorage, complete ? field : KelmarDoc::FieldPtr(), variable);
            return complete;
        });
}

} // namespace KelmarScript
