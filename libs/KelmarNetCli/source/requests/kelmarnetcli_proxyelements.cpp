#include "kelmarnetcli_proxyelements.h"

#include "connection/kelmarnetcli_names.h"

#include <ZEPT_TypeNames.h>
#include <ZEPT_Value.h>

// The proxies ride on the reader's tokens, which only this file makes and reads.
ZEPT_DEFINE_TYPE_NAME(KelmarDoc::IDocumentProxy, "KelmarDoc::IDocumentProxy");

namespace KelmarNetCli::ProxyElements {
namespace {

namespace PX = KelmarDoc::XMLConstants::DocumentProxies;
using Attributes = ResponseAttributeReader;
using ProxyValue = ZEPT::Value<ProxyPtr>;
using Text = Textura::LightStringT<char16_t>;

// The name of an open element as one shared text per known name, not a new text for
// each of the answer's many proxies and properties.
Textura::StringT<char16_t> NameText(const Markwell::XMLView& qName)
{
    static const Textura::StringT<char16_t> names[] = {
        Textura::StringT<char16_t>(PX::XML_ELEM_W__PROXY_PROPERTY),
        Textura::StringT<char16_t>(PX::XML_ELEM_W__PROXY)};
    for (const Textura::StringT<char16_t>& known : names)
        if (SameName(qName, Text(known)))
            return known;
    return Textura::StringT<char16_t>(qName);
}

} // namespace

Markwell::XMLToken ProxyToken(const Markwell::XMLView& qName, const ProxyPtr& proxy)
{
    return Markwell::XMLToken(NameText(qName), ZEPT::IValuePtr(new ProxyValue(proxy)));
}

ProxyPtr ProxyOf(const Markwell::XMLToken& token)
{
    const auto* value = dynamic_cast<const ProxyValue*>(token.GetValue().GetValue().Get());
    return value ? value->GetValue() : ProxyPtr();
}

void SetStringProperty(const ProxyPtr& proxy, const Textura::StringT<char16_t>& name,
                       const Textura::StringT<char16_t>& value)
{
    proxy->SetProperty(name, ZEPT::VariantValue(value));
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
    const ProxyPtr proxy = ProxyOf(open[open.Count() - 1]);
    if (proxy)
        SetStringProperty(proxy, name, value);
    open.Add(Markwell::XMLToken(NameText(qName)));
}

} // namespace KelmarNetCli::ProxyElements
