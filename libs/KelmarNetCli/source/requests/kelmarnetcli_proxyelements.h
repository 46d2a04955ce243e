// The "Proxy" and "Property" elements of the proxy answers: the token of a "Proxy"
// carries the proxy being filled, so that its "Property" children and its end find
// it on the reader's stack.
#pragma once

#include "connection/kelmarnetcli_responseattributereader.h"

#include <kelmardoc_documentproxy.h>
#include <markwell_xmlcontenthandler.h>
#include <markwell_xmltoken.h>
#include <vosk_Arrays.h>

namespace KelmarNetCli::ProxyElements {

using ProxyPtr = Holdwell::CoPtr<KelmarDoc::IDocumentProxy>;

// The token pushed for a "Proxy" element, carrying the proxy.
Markwell::XMLToken ProxyToken(const Markwell::XMLView& qName, const ProxyPtr& proxy);
// The proxy a token carries; empty for any other token.
ProxyPtr ProxyOf(const Markwell::XMLToken& token);

// Sets `value` as the string value of the property `name`, as a read "Property" does.
void SetStringProperty(const ProxyPtr& proxy, const Textura::StringT<char16_t>& name,
                       const Textura::StringT<char16_t>& value);

// A "Property" below a "Proxy": its "Name" and "Value" (empty when absent, any other
// attribute refused) set as a string value on the top token's proxy, and the
// "Property" pushed.
void ReadProperty(const Markwell::XMLView& qName, const Markwell::XMLElementAttributes& attributes,
                  vosk::ArrayT<Markwell::XMLToken>& open);

} // namespace KelmarNetCli::ProxyElements
