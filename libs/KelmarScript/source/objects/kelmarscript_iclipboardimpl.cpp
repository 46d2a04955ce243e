#include "kelmarscript_dispatchconventions.h"

#include <kelmarscript_iclipboardimpl.h>

#include <Holdwell_ComObj.h>
#include <Paneler_WinClipboard.h>

#include <platform/clipboard.h>

namespace KelmarScript {

namespace {

constexpr const char16_t* kSource = u"KelmarScript::IClipboardImpl";

using String = Private::String;

// Text (`richText` the rich-text format) and PlainText (`richText` 0): a read gives the
// rich text when there is any, else the Unicode text; a write of one text puts a
// rich text as such and any other as Unicode text, the clipboard emptied first.
HRESULT TextProperty(UINT richText, WORD flags, DISPPARAMS* params, VARIANT* result)
{
    if (flags & DISPATCH_PROPERTYGET) {
        const Paneler::WinClipboard clipboard;
        Textura::StringT<char> rtf;
        if (richText != 0 && clipboard.GetContent(richText, rtf))
            Private::StoreText(result, String(rtf));
        else
            Private::StoreText(result, clipboard.GetTextW());
        return S_OK;
    }
    if (!(flags & DISPATCH_PROPERTYPUT))
        return DISP_E_BADPARAMCOUNT;
    String text;
    if (HRESULT hr = Private::ReadWrittenText(params, text); FAILED(hr))
        return hr;
    Paneler::WinClipboard clipboard;
    // Without a rich-text format a rich text goes on as Unicode text, which a read
    // then gives back, rather than failing once the clipboard has been emptied.
    if (richText != 0 && text.IsRichText())
        clipboard.SetContent(Textura::StringT<char>(text), richText);
    else
        clipboard.SetText(text);
    return S_OK;
}

} // namespace

IClipboardImpl::IClipboardImpl()
{
    AddMethod(u"Format", DISPATCH_PROPERTYGET);
    AddMethod(u"Text", DISPATCH_PROPERTYGET);
    AddMethod(u"PlainText", DISPATCH_PROPERTYGET);
    AddMethod(u"Clear", DISPATCH_METHOD);
    Init();
}

IClipboardImpl::~IClipboardImpl() = default;

UINT IClipboardImpl::GetRichTextFormat()
{
    return platform::RegisterClipboardFormatW(u"Rich Text Format");
}

void IClipboardImpl::SetObjectStorage(Holdwell::AutoPtr<Actwell::ScriptProcessor> processor)
{
    m_pObjectStorage = processor;
}

HRESULT IClipboardImpl::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IClipboardImpl>(iid, this, object))
        return S_OK;
    return DynamicObject::QueryInterface_(iid, object);
}

HRESULT IClipboardImpl::vInvoke(const String& name, DISPID, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                VARIANT* result, EXCEPINFO* excepInfo, UINT*)
{
    static const Private::Member<IClipboardImpl> kMembers[] = {
        {u"Clear", &IClipboardImpl::Clear_MethodImpl},
        {u"Format", &IClipboardImpl::Format_PropertyImpl},
        {u"Text", &IClipboardImpl::Text_PropertyImpl},
        {u"PlainText", &IClipboardImpl::PlainText_PropertyImpl},
    };
    return Private::CallMember(*this, kMembers, name, flags, params, result, excepInfo);
}

HRESULT IClipboardImpl::Clear_MethodImpl(WORD flags, DISPPARAMS*, VARIANT*, EXCEPINFO*)
{
    if (!(flags & DISPATCH_METHOD))
        return DISP_E_BADPARAMCOUNT;
    Paneler::WinClipboard clipboard;
    clipboard.Empty();
    return S_OK;
}

HRESULT IClipboardImpl::Format_PropertyImpl(WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* excepInfo)
{
    return Private::ReadOnlyProperty(flags, excepInfo, kSource, 10003, u"Clipboard.Format", [&] {
        const Paneler::WinClipboard clipboard;
        Private::StoreInt(result, static_cast<int>(clipboard.GetFormat()));
        return S_OK;
    });
}

HRESULT IClipboardImpl::Text_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    return TextProperty(GetRichTextFormat(), flags, params, result);
}

HRESULT IClipboardImpl::PlainText_PropertyImpl(WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*)
{
    return TextProperty(0, flags, params, result);
}

} // namespace KelmarScript
