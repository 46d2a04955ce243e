#include "kelmarnetcli_proxyelements.h"

#include <ZEPT_TypeNames.h>
#include <ZEPT_Value.h>

// The proxies ride on the reader's tokens, which only this file makes and reads.
ZEPT_DEFINE_TYPE_NAME(KelmarDoc::IDocumentProxy, "KelmarDoc::IDocumentProxy");

namespace KelmarNetCli::ProxyElements {
namespace {

namespace PX = KelmarDoc::XMLConstants::DocumentProxies;
using Attributes = ResponseAttributeReader;
using ProxyValue = ZEPT::Value<ProxyPtr>;

} // namespace

Markwell::XMLToken ProxyToken(const Markwell::XMLView& qName, const ProxyPtr& proxy)
{
    return Markwell::XMLToken(Textura::StringT<char16_t>(qName), ZEPT::IValuePtr(new ProxyValue(proxy)));
}

ProxyPtr ProxyOf(const Markwell::XMLToken& token)
{
    const auto* value = dynamic_cast<const ProxyValue*>(token.GetValue().GetValue().Get());
    return value ? value->GetValue() : ProxyPtr();
}

void ReadProperty(const Markwell::XMLView& qName, const Markwell::XMLElementAttributes& attributes,
                  vosk::ArrayT<Markwell::XMLToken>& open)
{
    Attributes::MustBeChildOf(qName, PX::XML_ELEM_W__PROXY, open);
    Textura::StringT<char16_t> name, value;
    Attributes::Slot slots[] = {
        Attributes::Optional(PX::XML_ATTR_W__PROXY_PROPERTY_NAME, name),
        Attributes::Optional(PX::XML_ATTR_W__PROXY_PROPERTY_VALUE, value),
    };
    Attributes::Read(qName, attributes, slots);
    const ProxyPtr proxy = ProxyOf(open.GetLast());
    if (proxy)
        proxy->SetProperty(name, ZEPT::VariantValue(value));
    open.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::ProxyElements
