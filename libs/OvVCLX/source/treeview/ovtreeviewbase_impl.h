// The tree's clipboard server and client: inner objects that answer through the
// control's own IUnknown and hand every request to the control's clipboard
// operations (CanCopyToClipboard_ … PasteFromClipboard_), each step only when its
// Can… operation allows it.
#pragma once

#include "ovtreeviewbase.h"

#include <Holdwell_ComObj.h>
#include <knobwork_clipboardutils.h>

namespace orvBasePkg::OvTreeViewBase_Impl {

class ClipboardServer final : public Knobwork::IClipboardServer
{
public:
    explicit ClipboardServer(TOvTreeViewBase* pOwner);
    virtual ~ClipboardServer() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return m_Unknown.QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return m_Unknown.AddRef(); }
    std::uint32_t Release() override { return m_Unknown.Release(); }

    bool CanCopyToClipboard() override;
    bool CanCutToClipboard() override;
    void CopyToClipboard() override;
    void CutToClipboard() override;

private:
    TOvTreeViewBase* m_pOwner;
    Holdwell::AggregatedUnknown m_Unknown;
};

class ClipboardClient final : public Knobwork::IClipboardClient
{
public:
    explicit ClipboardClient(TOvTreeViewBase* pOwner);
    virtual ~ClipboardClient() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return m_Unknown.QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return m_Unknown.AddRef(); }
    std::uint32_t Release() override { return m_Unknown.Release(); }

    bool CanPasteFromClipboard() override;
    void PasteFromClipboard() override;

private:
    TOvTreeViewBase* m_pOwner;
    Holdwell::AggregatedUnknown m_Unknown;
};

} // namespace orvBasePkg::OvTreeViewBase_Impl
