/*
 * Answers script calls on a document: its key, its root block, blocks by key and fields by path.
 * vInvoke finds the operation by name; the operation fetches the document with GetDocument, checks
 * the call and answers through the caller's result, a result variable or an error with a text.
 * Block and Field treat nothing found as such an error, whereas FindBlock and FindField answer
 * false and leave the variable Empty. Objects are handed out through the processor that
 * SetObjectStorage supplies.
 */
#include "kelmarscript_dispatchconventions.h"

#include <kelmarscript_idocumentimpl.h>

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>

namespace KelmarScript {

namespace {

constexpr const char16_t* kSource = u"KelmarScript::IDocumentImpl";
constexpr const char* kFile = "source\\kelmarscript_idocumentimpl";

// The one exact text of a method call.
HRESULT ReadTextArgument_(WORD flags, DISPPARAMS* params, Textura::StringT<char16_t>& text)
{
    if (FAILED(Private::CheckMethod(flags, params, 1)))
        return DISP_E_BADPARAMCOUNT;
    // The argument is not unwrapped first, so a text that arrives inside a reference is refused
    // along with numbers and the empty text.
    return Private::ReadExactText(Actwell::SourceArgument(params, 0), text);
}

} // namespace

// The names registered here are the rows of the table in vInvoke, and a name added to one needs
// adding to the other. A null document is accepted: GetDocument then gives a null pointer.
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
    using Member = HRESULT (IDocumentImpl::*)(WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*);
    static const struct
    {
        const char16_t* name;
        Member member;
    } kMembers[] = {
        {u"Key", &IDocumentImpl::KeyPropertyImpl},
        {u"RootBlock", &IDocumentImpl::RootBlockPropertyImpl},
        {u"Block", &IDocumentImpl::Block_MethodImpl},
        {u"Field", &IDocumentImpl::Field_MethodImpl},
        {u"ContainsBlock", &IDocumentImpl::ContainsBlock_MethodImpl},
        {u"ContainsField", &IDocumentImpl::ContainsField_MethodImpl},
        {u"FindBlock", &IDocumentImpl::FindBlock_MethodImpl},
        {u"FindField", &IDocumentImpl::FindField_MethodImpl},
    };
    // Runs down the rows until a name matches, as CallMember does for the block object; no two
    // rows share a name, so their order doesn't affect which operation runs.
    for (const auto& entry : kMembers) {
        if (name == entry.name)
            return (this->*entry.member)(flags, params, result, excepInfo);
    }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT IDocumentImpl::KeyPropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* excepInfo)
{
    const Holdwell::AutoPtr<KelmarDoc::Document> document = GetDocument();
    if (document.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    return Private::ReadOnlyProperty(flags, excepInfo, kSource, 10011, u"Document.Key", [&]() -> HRESULT {
        Private::StoreText(result, document->GetKey().GetText());
        return S_OK;
    });
}

HRESULT IDocumentImpl::RootBlockPropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* excepInfo)
{
    const Holdwell::AutoPtr<KelmarDoc::Document> document = GetDocument();
    if (document.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    return Private::ReadOnlyProperty(flags, excepInfo, kSource, 10012, u"Document.RootBlock", [&] {
        return Private::ReturnObject(m_pObjectStorage, document->GetRootBlock(), result);
    });
}

HRESULT IDocumentImpl::Block_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo)
{
    const Holdwell::AutoPtr<KelmarDoc::Document> document = GetDocument();
    if (document.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    String key;
    if (HRESULT hr = ReadTextArgument_(flags, params, key); FAILED(hr))
        return hr;
    KelmarDoc::BlockPtr block;
    // The text becomes a BlockKey before the search. The error names both the key asked for and
    // the document's own, so a script dealing with several documents can tell which one lacked the
    // block.
    if (!document->FindBlockByKey(KelmarDef::BlockKey(key), block))
        return Private::ErrWithText(excepInfo, kSource, 10013,
                                    u"\nBlock with Key=\"" + key +
                                        u"\" doesn't exists in document with key " +
                                        document->GetKey().GetText());
    return Private::ReturnObject(m_pObjectStorage, block, result);
}

HRESULT IDocumentImpl::Field_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo)
{
    const Holdwell::AutoPtr<KelmarDoc::Document> document = GetDocument();
    if (document.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    String path;
    if (HRESULT hr = ReadTextArgument_(flags, params, path); FAILED(hr))
        return hr;
    KelmarDoc::FieldPtr field;
    // The flag is true here and false in ContainsField. A path that yields no field ends in an
    // error with a text, and the caller's result is not stored.
    if (!document->FindFieldByPath(path, field, true))
        return Private::ErrWithText(excepInfo, kSource, 10012,
                                    u"\nField with Path=\"" + path +
                                        u"\" doesn't exist in document with key " +
                                        document->GetKey().GetText());
    return Private::ReturnObject(m_pObjectStorage, field, result);
}

HRESULT IDocumentImpl::ContainsBlock_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    // Without document the question has no answer, and no error either.
    const Holdwell::AutoPtr<KelmarDoc::Document> document = GetDocument();
    // The return comes before the checks, so even a call with the wrong arguments gets S_OK here,
    // and the caller's result keeps what it held. The other operations answer
    // DISP_E_MEMBERNOTFOUND in this case.
    if (document.IsNull())
        return S_OK;
    return Private::AnswerForText(flags, params, result, [&](const String& key) {
        KelmarDoc::BlockPtr block;
        return document->FindBlockByKey(KelmarDef::BlockKey(key), block);
    });
}

HRESULT IDocumentImpl::ContainsField_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    const Holdwell::AutoPtr<KelmarDoc::Document> document = GetDocument();
    if (document.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    return Private::AnswerForText(flags, params, result, [&](const String& path) {
        KelmarDoc::FieldPtr field;
        return document->FindFieldByPath(path, field, false);
    });
}

HRESULT IDocumentImpl::FindBlock_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    const Holdwell::AutoPtr<KelmarDoc::Document> document = GetDocument();
    if (document.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    // The key goes through ReadText, so FindBlock(5) searches for the key "5", where Block(5) is
    // refused because it wants an exact text.
    return Private::AnswerIntoVariable(
        flags, params, result, false, kFile, [&](const String& key, VARIANT& variable) {
            KelmarDoc::BlockPtr block;
            const bool found = document->FindBlockByKey(KelmarDef::BlockKey(key), block);
            // Must run whether or not a block was found, since it is what empties the variable;
            // without it a script could take the block of an earlier search for the new answer.
            Private::StoreFound(m_pObjectStorage, block, variable);
            return found;
        });
}

HRESULT IDocumentImpl::FindField_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    const Holdwell::AutoPtr<KelmarDoc::Document> document = GetDocument();
    if (document.IsNull())
        return DISP_E_MEMBERNOTFOUND;
    // The true has the path unwrapped when it comes as a reference to a variant, a null reference
    // being an assertion; FindBlock passes its key on as it came.
    return Private::AnswerIntoVariable(flags, params, result, true, kFile,
                                       [&](const String& path, VARIANT& variable) {
                                           KelmarDoc::FieldPtr field;
                                           const bool found = document->FindFieldByPath(path, field, true);
                                           // The variable is filled here, even when the caller
                                           // gave no result; the bool is stored afterwards by
                                           // AnswerIntoVariable, and only if there is a result to
                                           // take it.
                                           Private::StoreFound(m_pObjectStorage, field, variable);
                                           return found;
                                       });
}

} // namespace KelmarScript
