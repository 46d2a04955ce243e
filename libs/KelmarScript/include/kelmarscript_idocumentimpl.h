// IDocumentImpl: the automation object through which a script sees one document:
// its key, its root block, its blocks by key and its fields by path.
//
// Members (DISPIDs in this order; a property takes two, put then get):
//
//   | member        | kind     | ids  | script call                                |
//   |---------------|----------|------|--------------------------------------------|
//   | Key           | property | 1-2  | read-only text                             |
//   | RootBlock     | property | 3-4  | read-only block object                     |
//   | ContainsBlock | method   | 5    | (key) -> bool                              |
//   | ContainsField | method   | 6    | (path) -> bool, creates nothing            |
//   | FindField     | method   | 7    | (path, result variable) -> bool, creates   |
//   | FindBlock     | method   | 8    | (key, result variable) -> bool             |
//   | Field         | method   | 9    | (path) -> field object, creates            |
//   | Block         | method   | 10   | (key) -> block object                      |
//
// The document is held without a reference: the document owns its association,
// which owns this object. When that association lets go of the object (the document
// unregisters it or is destroyed) the pointer is cleared and every member answers
// as for an object without document.
#pragma once

#include <Actwell_DynamicObject.h>
#include <Actwell_ScriptProcessor.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_MemPtr.h>
#include <Textura_String.h>

namespace KelmarDoc {
class Document;
}

namespace KelmarScript {

class IDocumentImpl : public Actwell::DynamicObject
{
public:
    using String = Textura::StringT<char16_t>;

    Holdwell::AutoPtr<KelmarDoc::Document> GetDocument();
    Holdwell::AutoPtrC<KelmarDoc::Document> GetDocument() const;
    void SetObjectStorage(Holdwell::AutoPtr<Actwell::ScriptProcessor> processor);
    // The association's goodbye: the document may go away from now on.
    void ReleaseDocument_() { m_pDocument.Reset(); }

    HRESULT KeyPropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT RootBlockPropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT Block_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT Field_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT ContainsBlock_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT ContainsField_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT FindBlock_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT FindField_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);

protected:
    explicit IDocumentImpl(KelmarDoc::Document* document);
    ~IDocumentImpl() override;

    HRESULT vInvoke(const String& name, DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                    VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

private:
    Holdwell::AutoPtr<Actwell::ScriptProcessor> m_pObjectStorage;
    Holdwell::MemPtr<KelmarDoc::Document> m_pDocument;
};

} // namespace KelmarScript
