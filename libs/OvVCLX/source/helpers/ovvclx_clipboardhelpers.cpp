#include "ovvclx_clipboardhelpers.h"

namespace orvBasePkg {

namespace {

void Fill(Vcl::TMessage& message, unsigned msg, const void* proxy)
{
    message.Msg = msg;
    message.WParam = reinterpret_cast<Vcl::WPARAM>(proxy);
    message.LParam = 0;
    message.Result = 0;
}

} // namespace

void OvClipboardAcceptProxy::GetMessage(Vcl::TMessage& message)
{
    Fill(message, MSG_ALLOW_CLIPBOARD_OPERATIONS, this);
}

void OvClipboardDataProxy::GetMessage(Vcl::TMessage& message)
{
    Fill(message, MSG_GET_CLIPBOARD_DATA, this);
}

void OvClipboardDataProxy::GetAcceptPasteMessage(const OvClipboardDataProxy* proxy, Vcl::TMessage& message)
{
    Fill(message, MSG_ACCEPT_CLIPBOARD_PASTE, proxy);
}

void OvClipboardDataProxy::GetPasteMessage(OvClipboardDataProxy* proxy, Vcl::TMessage& message)
{
    Fill(message, MSG_CLIPBOARD_PASTE, proxy);
}

} // namespace orvBasePkg
