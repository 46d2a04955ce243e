// IFieldImpl: the automation object through which a script sees one field: its
// value and plain text, path, tag ID and label, its child fields, the block and
// document that hold it, the days of a date range and the filter of its value list.
//
// Members (DISPIDs in this order; a property takes two, put then get):
//
//   | member          | kind     | ids   | member             | kind     | ids   |
//   |-----------------|----------|-------|--------------------|----------|-------|
//   | Document        | property | 1-2   | IsRichText         | property | 17-18 |
//   | Block           | property | 3-4   | DefIsRichText      | property | 19-20 |
//   | Value           | property | 5-6   | ChildField         | method   | 21    |
//   | Path            | property | 7-8   | ContainsChildField | method   | 22    |
//   | PlainValue      | property | 9-10  | FindField          | method   | 23    |
//   | TagID           | property | 11-12 | StartDate          | property | 24-25 |
//   | ChildFieldCount | property | 13-14 | EndDate            | property | 26-27 |
//   | DisplayLabel    | property | 15-16 | Filter             | property | 28-29 |
//
// ChildFieldCount is declared a text for the type information and answers VT_I4.
// The field is held without a reference: its association keeps it alive while the
// association is registered.
#pragma once

#include <Actwell_DynamicObject.h>
#include <Actwell_ScriptProcessor.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_MemPtr.h>
#include <Textura_String.h>

namespace KelmarDoc {
class Field;
}

namespace KelmarScript {

class IFieldImpl : public Actwell::DynamicObject
{
public:
    using String = Textura::StringT<char16_t>;

    Holdwell::AutoPtr<KelmarDoc::Field> GetField();
    Holdwell::AutoPtrC<KelmarDoc::Field> GetField() const;
    // The script objects of the block and the document that hold the field, one
    // reference for the caller; null without object storage or without such a holder.
    IDispatch* GetBlockInterface();
    IDispatch* GetDocumentInterface();
    void SetObjectStorage(Holdwell::AutoPtr<Actwell::ScriptProcessor> processor);

    HRESULT DocumentPropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT BlockPropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT ValuePropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT Path_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT PlainValue_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT TagIDPropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT ChildFieldCountPropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                        EXCEPINFO* excepInfo);
    HRESULT DisplayLabel_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT IsRichText_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT DefIsRichText_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT ChildFieldMethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT ContainsChildFieldMethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result,
                                         EXCEPINFO* excepInfo);
    HRESULT FindField_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT StartDate_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT EndDate_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT Filter_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);

protected:
    explicit IFieldImpl(KelmarDoc::Field* field);
    ~IFieldImpl() override;

    HRESULT vInvoke(const String& name, DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                    VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

private:
    // The first or the last day of a date-range field.
    HRESULT DateImpl(WORD flags, VARIANT* result, EXCEPINFO* excepInfo, bool start);

    Holdwell::AutoPtr<Actwell::ScriptProcessor> m_pObjectStorage;
    Holdwell::MemPtr<KelmarDoc::Field> m_pField;
};

} // namespace KelmarScript
