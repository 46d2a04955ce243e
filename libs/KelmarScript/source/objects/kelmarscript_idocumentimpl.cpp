#include "kelmarscript_dispatchconventions.h"

#include <kelmarscript_blockscriptassocfactory.h>
#include <kelmarscript_fieldscriptassocfactory.h>
#include <kelmarscript_idocumentimpl.h>

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>

namespace KelmarScript {

namespace {

constexpr const char16_t* kSource = u"KelmarScript::IDocumentImpl";
constexpr const char* kFile = "source\\kelmarscript_idocumentimpl";

using Actwell::ArgumentCount;
using Actwell::SourceArgument;

} // namespace

IDocumentImpl::IDocumentImpl(KelmarDoc::Document* document) : m_pDocument(document)
{
    AddProperty(u"Key", VT_BSTR);
    AddProperty(u"RootBlock", VT_DISPATCH);
    AddMethod(u"ContainsBlock", DISPATCH_METHOD);
    AddMethod(u"ContainsField", DISPATCH_METHOD);
    AddMethod(u"FindField", DISPATCH_METHOD);
    AddMethod(u"FindBlock", DISPATCH_METHOD);
    AddMethod(u"Field", DISPATCH_METHOD);
    AddMethod(u"Block", DISPATCH_METHOD);
    Init();
}

IDocumentImpl::~IDocumentImpl()
{
    m_pObjectStorage = nullptr;
    m_pDocument.Reset();
}

Holdwell::AutoPtr<KelmarDoc::Document> IDocumentImpl::GetDocument()
{
    return m_pDocument.Get() ? m_pDocument->Self() : Holdwell::AutoPtr<KelmarDoc::Document>();
}

Holdwell::AutoPtrC<KelmarDoc::Document> IDocumentImpl::GetDocument() const
{
    const KelmarDoc::Document* document = m_pDocument.Get();
    return document ? document->Self() : Holdwell::AutoPtrC<KelmarDoc::Document>();
}

void IDocumentImpl::SetObjectStorage(Holdwell::AutoPtr<Actwell::ScriptProcessor> processor)
{
    m_pObjectStorage = processor;
}

HRESULT IDocumentImpl::vInvoke(const String& name, DISPID, REFIID, LCID, WORD flags, DISPPARAMS* params,
                               VARIANT* result, EXCEPINFO* excepInfo, UINT*)
{
    if (name == u"Key")
        return KeyPropertyImpl(flags, params, result, excepInfo);
    if (name == u"RootBlock")
        return RootBlockPropertyImpl(flags, params, result, excepInfo);
    if (name == u"Block")
        return Block_MethodImpl(flags, params, result, excepInfo);
    if (name == u"Field")
        return Field_MethodImpl(flags, params, result, excepInfo);
    if (name == u"ContainsBlock")
        return ContainsBlock_MethodImpl(flags, params, result, excepInfo);
    if (name == u"ContainsField")
        return ContainsField_MethodImpl(flags, params, result, excepInfo);
    if (name == u"FindBlock")
        return FindBlock_MethodImpl(flags, params, result, excepInfo);
    if (name == u"FindField")
        return FindField_MethodImpl(flags, params, result, excepInfo);
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT IDocumentImpl::KeyPropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* excepInfo)
{
    const Holdwell::AutoPtr<KelmarDoc::Document> document = GetDocument();
    if (document.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    if (flags & DISPATCH_PROPERTYGET) {
        Private::StoreText(result, document->GetKey().GetText());
        return S_OK;
    }
    if (flags & DISPATCH_PROPERTYPUT)
        return Private::ErrReadOnly(excepInfo, kSource, 10011, u"Document.Key");
    return DISP_E_BADPARAMCOUNT;
}

HRESULT IDocumentImpl::RootBlockPropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* excepInfo)
{
    const Holdwell::AutoPtr<KelmarDoc::Document> document = GetDocument();
    if (document.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    if (flags & DISPATCH_PROPERTYGET) {
        BlockScriptAssocFactory factory(document->GetRootBlock(), String());
        Private::StoreObject(m_pObjectStorage, factory, result);
        return S_OK;
    }
    if (flags & DISPATCH_PROPERTYPUT)
        return Private::ErrReadOnly(excepInfo, kSource, 10012, u"Document.RootBlock");
    return DISP_E_BADPARAMCOUNT;
}

HRESULT IDocumentImpl::Block_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo)
{
    const Holdwell::AutoPtr<KelmarDoc::Document> document = GetDocument();
    if (document.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    if (!(flags & DISPATCH_METHOD) || ArgumentCount(params) != 1)
        return DISP_E_BADPARAMCOUNT;
    String key;
    if (FAILED(Private::ReadExactText(SourceArgument(params, 0), key)))
        return DISP_E_TYPEMISMATCH;
    KelmarDoc::BlockPtr block;
    if (!document->FindBlockByKey(KelmarDef::BlockKey(key), block))
        return Private::ErrWithText(excepInfo, kSource, 10013,
                                    u"\nBlock with Key=\"" + key +
                                        u"\" doesn't exists in document with key " +
                                        document->GetKey().GetText());
    BlockScriptAssocFactory factory(block, String());
    Private::StoreObject(m_pObjectStorage, factory, result);
    return S_OK;
}

HRESULT IDocumentImpl::Field_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo)
{
    const Holdwell::AutoPtr<KelmarDoc::Document> document = GetDocument();
    if (document.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    if (!(flags & DISPATCH_METHOD) || ArgumentCount(params) != 1)
        return DISP_E_BADPARAMCOUNT;
    String path;
    if (FAILED(Private::ReadExactText(SourceArgument(params, 0), path)))
        return DISP_E_TYPEMISMATCH;
    KelmarDoc::FieldPtr field;
    if (!document->FindFieldByPath(path, field, true))
        return Private::ErrWithText(excepInfo, kSource, 10012,
                                    u"\nField with Path=\"" + path +
                                        u"\" doesn't exist in document with key " +
                                        document->GetKey().GetText());
    FieldScriptAssocFactory factory(field, String());
    Private::StoreObject(m_pObjectStorage, factory, result);
    return S_OK;
}

HRESULT IDocumentImpl::ContainsBlock_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    // Without document the question has no answer, and no error either.
    const Holdwell::AutoPtr<KelmarDoc::Document> document = GetDocument();
    if (document.IsNull())
        return S_OK;
    if (!(flags & DISPATCH_METHOD) || ArgumentCount(params) != 1)
        return DISP_E_BADPARAMCOUNT;
    String key;
    if (FAILED(Private::ReadExactText(SourceArgument(params, 0), key)))
        return DISP_E_TYPEMISMATCH;
    KelmarDoc::BlockPtr block;
    Private::StoreBool(result, document->FindBlockByKey(KelmarDef::BlockKey(key), block));
    return S_OK;
}

HRESULT IDocumentImpl::ContainsField_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    const Holdwell::AutoPtr<KelmarDoc::Document> document = GetDocument();
    if (document.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    if (!(flags & DISPATCH_METHOD) || ArgumentCount(params) != 1)
        return DISP_E_BADPARAMCOUNT;
    String path;
    if (FAILED(Private::ReadExactText(SourceArgument(params, 0), path)))
        return DISP_E_TYPEMISMATCH;
    KelmarDoc::FieldPtr field;
    Private::StoreBool(result, document->FindFieldByPath(path, field, false));
    return S_OK;
}

HRESULT IDocumentImpl::FindBlock_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    const Holdwell::AutoPtr<KelmarDoc::Document> document = GetDocument();
    if (document.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    if (!(flags & DISPATCH_METHOD) || ArgumentCount(params) != 2)
        return DISP_E_BADPARAMCOUNT;
    const VARIANT& out = SourceArgument(params, 1);
    if (!Private::IsResultVariable(out))
        return DISP_E_TYPEMISMATCH;
    String key;
    if (FAILED(Private::ReadText(SourceArgument(params, 0), key)))
        return DISP_E_TYPEMISMATCH;
    VARIANT& variable = Private::ResultVariable(out, "pResult != NULL", kFile);
    KelmarDoc::BlockPtr block;
    const bool found = document->FindBlockByKey(KelmarDef::BlockKey(key), block);
    Private::StoreFound(m_pObjectStorage, block, variable);
    Private::StoreBool(result, found);
    return S_OK;
}

HRESULT IDocumentImpl::FindField_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    const Holdwell::AutoPtr<KelmarDoc::Document> document = GetDocument();
    if (document.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    if (!(flags & DISPATCH_METHOD) || ArgumentCount(params) != 2)
        return DISP_E_BADPARAMCOUNT;
    const VARIANT& out = SourceArgument(params, 1);
    if (!Private::IsResultVariable(out))
        return DISP_E_TYPEMISMATCH;
    String path;
    if (FAILED(Private::ReadText(Private::Dereferenced(SourceArgument(params, 0), "pPath != NULL", kFile),
                                 path)))
        return DISP_E_TYPEMISMATCH;
    VARIANT& variable = Private::ResultVariable(out, "pResult != NULL", kFile);
    KelmarDoc::FieldPtr field;
    const bool found = document->FindFieldByPath(path, field, true);
    Private::StoreFound(m_pObjectStorage, field, variable);
    Private::StoreBool(result, found);
    return S_OK;
}

} // namespace KelmarScript
