// ISessionImpl: the automation object through which a script reaches the current
// session: whether a document exists, new documents, and documents opened by
// definition and key, each handed back as the document's one script object.
//
// Members (DISPIDs in this order), all methods:
//
//   | member         | id | arguments                   |
//   |----------------|----|-----------------------------|
//   | DocumentExists | 1  | definition ID, document key |
//   | CreateDocument | 2  | definition ID, any text     |
//   | OpenDocument   | 3  | definition ID, document key |
//   | OpenFindingAid | 4  | document key ("Fb")         |
//   | OpenFond       | 5  | document key ("Best")       |
//   | OpenDescUnit   | 6  | document key ("Vz")         |
//
// Without a session every member answers S_OK and does nothing.
#pragma once

#include <Actwell_DynamicObject.h>
#include <Actwell_ScriptProcessor.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_Keys.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

namespace KelmarDef {
struct IDefinitionSet;
}
namespace KelmarDoc {
class Session;
class PersistentDocument;
} // namespace KelmarDoc

namespace KelmarScript {

class ISessionImpl : public Actwell::DynamicObject
{
public:
    using String = Textura::StringT<char16_t>;

    Holdwell::AutoPtr<KelmarDoc::Session> GetSession();
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const;
    void SetObjectStorage(Holdwell::AutoPtr<Actwell::ScriptProcessor> processor);

    HRESULT DocumentExists_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT CreateDocument_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT OpenDocument_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT OpenDocumentFindingAid_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                              EXCEPINFO* excepInfo);
    HRESULT OpenDocumentFond_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                        EXCEPINFO* excepInfo);
    HRESULT OpenDocumentDescUnit_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                            EXCEPINFO* excepInfo);

    // S_OK with the document, or DISP_E_EXCEPTION with the record filled (10003: no
    // such definition; 10026: not found, or the session had something to report).
    HRESULT FindDocumentByKey(const Textura::LightStringT<char16_t>& definitionID,
                              const KelmarDef::DocKey& key,
                              Holdwell::AutoPtr<KelmarDoc::PersistentDocument>& document,
                              EXCEPINFO* excepInfo);
    // The document's script object as VT_DISPATCH, one reference for the caller.
    void FillDocumentInterface(Holdwell::AutoPtr<KelmarDoc::PersistentDocument> document, VARIANT* result);

protected:
    ISessionImpl(Holdwell::AutoPtr<KelmarDoc::Session> session,
                 Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitionSet);
    ~ISessionImpl() override;

    HRESULT vInvoke(const String& name, DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                    VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

private:
    // The opening members: the fixed definition, or the first argument when it is null.
    HRESULT OpenImpl(const char16_t* definitionID, WORD flags, DISPPARAMS* params, VARIANT* result,
                     EXCEPINFO* excepInfo);

    Holdwell::AutoPtr<Actwell::ScriptProcessor> m_pObjectStorage;
    Holdwell::AutoPtr<KelmarDoc::Session> m_pSession;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pDefinitionSet;
};

} // namespace KelmarScript
