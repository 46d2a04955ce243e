#include "controls/ovcombobox_impl.h"

#include "ovcombobox.h"

namespace orvBasePkg::OvComboBox_Impl {

template <class I>
AdapterT<I>::AdapterT(TOvCustomComboBox* owner) : m_pOwner(owner), m_Unknown(owner->GetUnknown_())
{}

template class AdapterT<Knobwork::IClipboardServer>;
template class AdapterT<Knobwork::IClipboardClient>;
template class AdapterT<Knobwork::ITextSelection>;

namespace {

Holdwell::CoPtr<Knobwork::ComboBox> NativeOf(TOvCustomComboBox* box)
{
    return Holdwell::CoPtr<Knobwork::ComboBox>(
        Holdwell::CoPtr<Knobwork::Control>(box->NativeControl(), true));
}

} // namespace

// ---- clipboard server ----

bool ClipboardServer::CanCopyToClipboard()
{
    return Holdwell::CoPtr<Knobwork::IClipboardServer>(NativeOf(m_pOwner))->CanCopyToClipboard();
}

bool ClipboardServer::CanCutToClipboard()
{
    return Holdwell::CoPtr<Knobwork::IClipboardServer>(NativeOf(m_pOwner))->CanCutToClipboard();
}

void ClipboardServer::CopyToClipboard()
{
    Holdwell::CoPtr<Knobwork::IClipboardServer>(NativeOf(m_pOwner))->CopyToClipboard();
}

void ClipboardServer::CutToClipboard()
{
    Holdwell::CoPtr<Knobwork::IClipboardServer>(NativeOf(m_pOwner))->CutToClipboard();
}

// ---- clipboard client ----

bool ClipboardClient::CanPasteFromClipboard()
{
    if (m_pOwner->GetEffectiveReadOnly())
        return false;
    return Holdwell::CoPtr<Knobwork::IClipboardClient>(NativeOf(m_pOwner))->CanPasteFromClipboard();
}

void ClipboardClient::PasteFromClipboard()
{
    if (!CanPasteFromClipboard())
        return;
    Holdwell::CoPtr<Knobwork::IClipboardClient>(NativeOf(m_pOwner))->PasteFromClipboard();
}

// ---- text selection ----

bool TextSelection::CanSelect()
{
    return !m_pOwner->GetText().IsEmpty();
}

bool TextSelection::IsReadOnly()
{
    return m_pOwner->GetEffectiveReadOnly();
}

int TextSelection::GetSelLength()
{
    return m_pOwner->_GetSelLength();
}

int TextSelection::GetSelStart()
{
    return m_pOwner->_GetSelStart();
}

Knobwork::StringW TextSelection::GetSelText()
{
    return m_pOwner->_GetSelText();
}

void TextSelection::SetSelLength(int length)
{
    m_pOwner->_SetSelLength(length);
}

void TextSelection::SetSelStart(int start)
{
    m_pOwner->_SetSelStart(start);
}

void TextSelection::SetSelText(const Knobwork::StringW& text)
{
    m_pOwner->_SetSelText(text);
}

void TextSelection::Select(int start, int length)
{
    m_pOwner->Select(start, length);
}

void TextSelection::SelectAll()
{
    m_pOwner->SelectAll();
}

} // namespace orvBasePkg::OvComboBox_Impl
