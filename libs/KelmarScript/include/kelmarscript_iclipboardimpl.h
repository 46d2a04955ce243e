// IClipboardImpl: the automation object through which a script reads and writes the
// clipboard. It keeps no clipboard state: every member opens the clipboard for its
// own operation only (Paneler::WinClipboard) and closes it again, also when an error
// passes.
//
// Members (DISPIDs in this order, each registered once):
//
//   | member    | id | used as                                                      |
//   |-----------|----|--------------------------------------------------------------|
//   | Format    | 1  | read-only property: the first format on the clipboard, or 0  |
//   | Text      | 2  | property: the "Rich Text Format" bytes when the clipboard    |
//   |           |    | holds them, else the Unicode text; a written text beginning  |
//   |           |    | "{\rtf" goes on as rich text in the ANSI code page           |
//   | PlainText | 3  | property: always the Unicode text                            |
//   | Clear     | 4  | method: empties the clipboard                                |
//
// A write leaves the clipboard holding the one format written. A clipboard that
// cannot be opened (another thread holds it) or a failing clipboard call raises the
// system error; the members do not catch it.
#pragma once

#include <Actwell_DynamicObject.h>
#include <Actwell_ScriptProcessor.h>
#include <Holdwell_AutoPtr.h>
#include <Textura_String.h>

namespace KelmarScript {

class IClipboardImpl : public Actwell::DynamicObject
{
public:
    // The number of the clipboard format "Rich Text Format" (0 when it cannot be
    // registered): the same number on every call.
    static UINT GetRichTextFormat();

    void SetObjectStorage(Holdwell::AutoPtr<Actwell::ScriptProcessor> processor);

    // The class's own id answers the object itself; any other, the base's answer.
    HRESULT QueryInterface_(REFIID iid, void** object) override;

    HRESULT Clear_MethodImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT Format_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT Text_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);
    HRESULT PlainText_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo);

protected:
    IClipboardImpl();
    ~IClipboardImpl() override;

    HRESULT vInvoke(const Textura::StringT<char16_t>& name, DISPID id, REFIID iid, LCID lcid, WORD flags,
                    DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

private:
    // Unused: the clipboard hands no objects to the script.
    Holdwell::AutoPtr<Actwell::ScriptProcessor> m_pObjectStorage;
};

} // namespace KelmarScript

PLATFORM_DEFINE_UUID(KelmarScript::IClipboardImpl, 0x70E7458A, 0x4605, 0x45B1, 0x97, 0x78, 0x07, 0x9B, 0x90,
                     0xC9, 0xD1, 0xA7);
