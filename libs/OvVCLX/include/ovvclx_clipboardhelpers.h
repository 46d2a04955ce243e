// How controls negotiate cut, copy and paste among themselves: four messages and the
// proxies they carry. Nothing here touches the system clipboard or registers a
// format; moving data between a proxy and the clipboard is the initiator's business.
//
// The messages travel only through a control's Dispatch (never a window's queue).
// Each proxy's message function sets Msg, WParam (the proxy), LParam 0 and Result 0;
// a control that answers yes sets Result to 1. The proxy belongs to the sender for
// the length of the dispatch.
//
// Main thread only.
#pragma once

#include "ovvclx_dynamicdatahelpers.h"

namespace orvBasePkg {

enum OvClipboardOperationType : int
{
    ovcotCopy = 0,
    ovcotCut = 1,
};

// May the proxy's operation be applied to your data? (OvClipboardAcceptProxy)
inline constexpr unsigned MSG_ALLOW_CLIPBOARD_OPERATIONS = 10030;
// Put your data for the proxy's operation into it. (OvClipboardDataProxy)
inline constexpr unsigned MSG_GET_CLIPBOARD_DATA = 10031;
// Could you paste the proxy's data? (OvClipboardDataProxy)
inline constexpr unsigned MSG_ACCEPT_CLIPBOARD_PASTE = 10032;
// Paste the proxy's data. (OvClipboardDataProxy)
inline constexpr unsigned MSG_CLIPBOARD_PASTE = 10033;

class OvClipboardDataInfo : public OvDataInfo
{
public:
    OvClipboardDataInfo() = default;
    OvClipboardDataInfo(const Textura::StringT<char16_t>& className, std::uint16_t dataType)
        : OvDataInfo(className, dataType)
    {}
    ~OvClipboardDataInfo() override = default;

    bool operator==(const OvClipboardDataInfo& other) const { return OvDataInfo::operator==(other); }
};

class OvClipboardAcceptProxy : public OvAcceptProxy
{
public:
    OvClipboardAcceptProxy(const vosk::ArrayT<OvDataInfo>& supported, OvClipboardOperationType operation)
        : OvAcceptProxy(supported), m_operation(operation)
    {}
    ~OvClipboardAcceptProxy() override = default;

    OvClipboardOperationType GetOperationType() const noexcept { return m_operation; }
    // MSG_ALLOW_CLIPBOARD_OPERATIONS.
    void GetMessage(Vcl::TMessage& message) override;

private:
    OvClipboardOperationType m_operation;
};

class OvClipboardDataProxy : public OvDataProxy
{
public:
    OvClipboardDataProxy(OvDataTypeEnum type, OvClipboardOperationType operation)
        : OvDataProxy(type), m_operation(operation)
    {}
    ~OvClipboardDataProxy() override = default;

    OvClipboardOperationType GetOperationType() const noexcept { return m_operation; }
    // MSG_GET_CLIPBOARD_DATA.
    void GetMessage(Vcl::TMessage& message) override;
    // MSG_ACCEPT_CLIPBOARD_PASTE and MSG_CLIPBOARD_PASTE.
    static void GetAcceptPasteMessage(const OvClipboardDataProxy* proxy, Vcl::TMessage& message);
    static void GetPasteMessage(OvClipboardDataProxy* proxy, Vcl::TMessage& message);

private:
    OvClipboardOperationType m_operation;
};

} // namespace orvBasePkg
