// The combo box's adapters for the clipboard and text-selection interfaces. Each
// holds its box and an aggregated unknown on the box's own IUnknown, so a reference
// to an adapter is a reference to the box; the box makes them in its constructor and
// deletes them in its destructor.
#pragma once

#include <Holdwell_ComObj.h>

#include <knobwork_clipboardutils.h>
#include <knobwork_editbase.h>

namespace orvBasePkg {
class TOvCustomComboBox;
}

namespace orvBasePkg::OvComboBox_Impl {

// Forwards the IUnknown operations to the box.
template <class I>
class AdapterT : public I
{
public:
    explicit AdapterT(TOvCustomComboBox* owner);
    virtual ~AdapterT() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return m_Unknown.QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return m_Unknown.AddRef(); }
    std::uint32_t Release() override { return m_Unknown.Release(); }

protected:
    TOvCustomComboBox* m_pOwner;

private:
    Holdwell::AggregatedUnknown m_Unknown;
};

// The native box's own clipboard server answers.
class ClipboardServer final : public AdapterT<Knobwork::IClipboardServer>
{
public:
    using AdapterT::AdapterT;
    bool CanCopyToClipboard() override;
    bool CanCutToClipboard() override;
    void CopyToClipboard() override;
    void CutToClipboard() override;
};

// Nothing is pasted while the box is effectively read-only.
class ClipboardClient final : public AdapterT<Knobwork::IClipboardClient>
{
public:
    using AdapterT::AdapterT;
    bool CanPasteFromClipboard() override;
    void PasteFromClipboard() override;
};

// The box's own selection operations; selecting all needs a text.
class TextSelection final : public AdapterT<Knobwork::ITextSelection>
{
public:
    using AdapterT::AdapterT;
    bool CanSelect() override;
    bool IsReadOnly() override;
    int GetSelLength() override;
    int GetSelStart() override;
    Knobwork::StringW GetSelText() override;
    void SetSelLength(int length) override;
    void SetSelStart(int start) override;
    void SetSelText(const Knobwork::StringW& text) override;
    void Select(int start, int length) override;
    void SelectAll() override;
};

} // namespace orvBasePkg::OvComboBox_Impl
