/*
 * Lets a script test for, create and open documents of a session. A call comes in through vInvoke,
 * its arguments are read as texts, the first or a fixed ID names a document definition, and the
 * session does the work with it. The Open methods all run through OpenImpl and FindDocumentByKey,
 * and documents found or created leave through FillDocumentInterface. That last step uses the
 * object storage, so SetObjectStorage has to be called before a script gets a document.
 */
#include "kelmarscript_dispatchconventions.h"

#include <kelmarscript_isessionimpl.h>

#include <KelmarDef_DefinitionSet.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_session.h>

#include <vector>

namespace KelmarScript {

namespace {

constexpr const char16_t* kSource = u"KelmarScript::ISessionImpl";

using DocumentDefPtrC = Holdwell::CoPtrC<KelmarDef::IDocumentDef>;
using String = ISessionImpl::String;

// The arguments of a method call as texts in script order: DISP_E_TYPEMISMATCH for
// any other call kind, DISP_E_BADPARAMCOUNT for another count, DISP_E_TYPEMISMATCH
// at the first argument that is no text or an empty one.
HRESULT ReadTexts(WORD flags, DISPPARAMS* params, UINT count, std::vector<String>& texts)
{
    if (!(flags & DISPATCH_METHOD))
        return DISP_E_TYPEMISMATCH;
    if (Actwell::ArgumentCount(params) != count)
        return DISP_E_BADPARAMCOUNT;
    // After success the list has exactly count entries, which the callers rely on when they take
    // texts[1] or texts.back() without a test. After a failure it may be filled in part and must
    // not be used.
    texts.resize(count);
    for (UINT i = 0; i < count; ++i) {
        if (FAILED(Private::ReadText(Actwell::SourceArgument(params, i), texts[i])))
            return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

// The document definition of the ID, or the error 10003.
HRESULT FindDefinition(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& set, const String& id,
                       DocumentDefPtrC& def, EXCEPINFO* excepInfo)
{
    // def is set only for a known ID, so callers may use it only after this has succeeded.
    if (set->FindDocumentDef(id, def))
        return S_OK;
    return Private::ErrWithText(excepInfo, kSource, 10003,
                                u"Could not find DocumentDef for DocumentDefID=\"" + id + u"\"");
}

// The two texts of DocumentExists and CreateDocument and the definition the first names.
HRESULT ReadDefinitionCall(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& set, WORD flags,
                           DISPPARAMS* params, std::vector<String>& texts, DocumentDefPtrC& def,
                           EXCEPINFO* excepInfo)
{
    // The texts are checked first, so a wrong call is reported as such before any definition is
    // looked up.
    if (HRESULT hr = ReadTexts(flags, params, 2, texts); FAILED(hr))
        return hr;
    return FindDefinition(set, texts[0], def, excepInfo);
}

} // namespace

ISessionImpl::ISessionImpl(Holdwell::AutoPtr<KelmarDoc::Session> session,
                           Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitionSet)
    : m_pSession(session), m_pDefinitionSet(definitionSet)
{
    AddMethod(u"DocumentExists", 11);
    AddMethod(u"CreateDocument", 9);
    AddMethod(u"OpenDocument", 9);
    AddMethod(u"OpenFindingAid", 9);
    AddMethod(u"OpenFond", 9);
    AddMethod(u"OpenDescUnit", 9);
    Init();
}

ISessionImpl::~ISessionImpl() = default;

Holdwell::AutoPtr<KelmarDoc::Session> ISessionImpl::GetSession()
{
    return m_pSession;
}

Holdwell::AutoPtrC<KelmarDoc::Session> ISessionImpl::GetSession() const
{
    return m_pSession;
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> ISessionImpl::GetDefinitionSet() const
{
    return m_pDefinitionSet;
}

void ISessionImpl::SetObjectStorage(Holdwell::AutoPtr<Actwell::ScriptProcessor> processor)
{
    m_pObjectStorage = processor;
}

HRESULT ISessionImpl::vInvoke(const String& name, DISPID, REFIID, LCID, WORD flags, DISPPARAMS* params,
                              VARIANT* result, EXCEPINFO* excepInfo, UINT*)
{
    // Three script names are shorter than the functions behind them: OpenFindingAid, OpenFond and
    // OpenDescUnit. The names in this table have to match those given to AddMethod, not those of
    // the functions.
    static const Private::Member<ISessionImpl> kMembers[] = {
        {u"DocumentExists", &ISessionImpl::DocumentExists_MethodImpl},
        {u"CreateDocument", &ISessionImpl::CreateDocument_MethodImpl},
        {u"OpenDocument", &ISessionImpl::OpenDocument_MethodImpl},
        {u"OpenFindingAid", &ISessionImpl::OpenDocumentFindingAid_MethodImpl},
        {u"OpenFond", &ISessionImpl::OpenDocumentFond_MethodImpl},
        {u"OpenDescUnit", &ISessionImpl::OpenDocumentDescUnit_MethodImpl},
    };
    return Private::CallMember(*this, kMembers, name, flags, params, result, excepInfo);
}

HRESULT ISessionImpl::DocumentExists_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                                EXCEPINFO* excepInfo)
{
    // Without a session the call succeeds and leaves the result untouched, even when the arguments
    // are wrong; creating and opening do the same.
    if (m_pSession.IsNull())
        return S_OK;
    std::vector<String> texts;
    DocumentDefPtrC def;
    if (HRESULT hr = ReadDefinitionCall(m_pDefinitionSet, flags, params, texts, def, excepInfo); FAILED(hr))
        return hr;
    // The second text is the document's key. An unknown definition ID has already ended the call
    // with error 10003, so False means that the definition exists but the session has no such
    // document.
    Private::StoreBool(result, m_pSession->DocumentExists(def, KelmarDef::DocKey(texts[1])));
    return S_OK;
}

HRESULT ISessionImpl::CreateDocument_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                                EXCEPINFO* excepInfo)
{
    if (m_pSession.IsNull())
        return S_OK;
    // The second text must be there and is not used otherwise.
    std::vector<String> texts;
    DocumentDefPtrC def;
    if (HRESULT hr = ReadDefinitionCall(m_pDefinitionSet, flags, params, texts, def, excepInfo); FAILED(hr))
        return hr;
    Holdwell::AutoPtr<KelmarDoc::PersistentDocument> document;
    // Only the creation is inside the try. A failure while the new document is handed to the
    // script is therefore not reported as a failed creation.
    try {
        document = m_pSession->CreateDocument(def);
    } catch (...) {
        // Whatever the creation raised; the record's code stays as the caller passed it.
        return Private::ErrWithText(excepInfo, kSource,
                                    u"\nCould not create document with DocumentDefTagID=" +
                                        texts[0].Quote(u'"', u'\\'));
    }
    FillDocumentInterface(document, result);
    return S_OK;
}

// Opens a document for all four Open methods. With a fixed definition ID the script passes only
// the key; with null it passes the definition ID and then the key.
HRESULT ISessionImpl::OpenImpl(const char16_t* definitionID, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* excepInfo)
{
    if (m_pSession.IsNull())
        return S_OK;
    std::vector<String> texts;
    if (HRESULT hr = ReadTexts(flags, params, definitionID ? 1 : 2, texts); FAILED(hr))
        return hr;
    // For OpenFond with "12" the ID is "Best" and the only text is the key. For OpenDocument with
    // "Vz" and "12" the ID is the first text, and back() gives the second as the key.
    const String id = definitionID ? String(definitionID) : texts[0];
    const KelmarDef::DocKey key(texts.back());
    Holdwell::AutoPtr<KelmarDoc::PersistentDocument> document;
    // Anything other than S_OK ends the call here, so the result is filled only with a document
    // that was really found.
    if (HRESULT hr = FindDocumentByKey(id, key, document, excepInfo); hr != S_OK)
        return hr;
    FillDocumentInterface(document, result);
    return S_OK;
}

HRESULT ISessionImpl::OpenDocument_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                              EXCEPINFO* excepInfo)
{
    return OpenImpl(nullptr, flags, params, result, excepInfo);
}

HRESULT ISessionImpl::OpenDocumentFindingAid_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                                        EXCEPINFO* excepInfo)
{
    return OpenImpl(u"Fb", flags, params, result, excepInfo);
}

HRESULT ISessionImpl::OpenDocumentFond_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                                  EXCEPINFO* excepInfo)
{
    return OpenImpl(u"Best", flags, params, result, excepInfo);
}

HRESULT ISessionImpl::OpenDocumentDescUnit_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                                      EXCEPINFO* excepInfo)
{
    return OpenImpl(u"Vz", flags, params, result, excepInfo);
}

HRESULT ISessionImpl::FindDocumentByKey(const Textura::LightStringT<char16_t>& definitionID,
                                        const KelmarDef::DocKey& key,
                                        Holdwell::AutoPtr<KelmarDoc::PersistentDocument>& document,
                                        EXCEPINFO* excepInfo)
{
    const String id(definitionID);
    DocumentDefPtrC def;
    if (HRESULT hr = FindDefinition(m_pDefinitionSet, id, def, excepInfo); FAILED(hr))
        return hr;
    // Collects what the session has to say about the search; its content decides below both on
    // success and on the error text.
    const KelmarDoc::Session::StringArrayPtr messages(new vosk::ArrayT<String>());
    Holdwell::AutoPtr<KelmarDoc::PersistentDocument> found;
    // A document counts as opened only when the session found it and left no message. It is held
    // in a local pointer until then, so after a failure the caller's document is unchanged.
    if (m_pSession->FindDocumentByKey(def, key, found, messages) && messages->IsEmpty()) {
        document = found;
        return S_OK;
    }
    // The session's messages, when there are some, replace the general text. Two messages "A" and
    // "B" give A, CR LF, B, with no line end before the first or after the last. The error code is
    // 10026 either way.
    String description;
    if (messages->IsEmpty()) {
        description = u"\nCould not open document with DocumentDefID =\"" + id + u"\" and DocKey=\"" +
                      key.GetText() + u"\"";
    } else {
        for (int i = 0; i < messages->Count(); ++i) {
            if (i > 0)
                description += u"\r\n";
            description += (*messages)[i];
        }
    }
    return Private::ErrWithText(excepInfo, kSource, 10026, description);
}

void ISessionImpl::FillDocumentInterface(Holdwell::AutoPtr<KelmarDoc::PersistentDocument> document,
                                         VARIANT* result)
{
    // The pointer is turned into one to a plain document first, the form in which it is handed on
    // to be wrapped for the script.
    Private::ReturnObject(m_pObjectStorage, KelmarDoc::DocumentPtr(document), result);
}

} // namespace KelmarScript
