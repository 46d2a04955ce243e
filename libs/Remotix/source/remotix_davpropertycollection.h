// DAVPropertyCollection: one element of an answer document, normally a dav:prop. The
// node keeps its document alive, with the selection namespaces its maker set on it.
#pragma once

#include "remotix_interfaces.h"

#include <Holdwell_ComObj.h>

namespace Remotix {

class DAVPropertyCollection : public Holdwell::UnknownImplBase, public IDAVPropertyCollection
{
public:
    explicit DAVPropertyCollection(std::optional<platform::xml::Node> element) : m_element(std::move(element))
    {}

    static Holdwell::CoPtr<IDAVPropertyCollection> Create(std::optional<platform::xml::Node> element);

    String GetXML() const override;
    void GetPropertyNames(StringInserter inserter) const override;
    Holdwell::CoPtr<IDAVPropertyCollection> GetProperty(String xpath) const override;
    String GetPropertyValue(String name) const override;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    std::optional<platform::xml::Node> m_element;
};

namespace Private {

// The node an XPath selects below `context`; a path the XML layer refuses raises the
// system's error with its text.
std::optional<platform::xml::Node> SelectSingle(const platform::xml::Node& context, const String& xpath);
std::optional<platform::xml::Node> SelectSingle(const platform::xml::Document& context, const String& xpath);
std::vector<platform::xml::Node> SelectAll(const platform::xml::Document& context, const String& xpath);
void SetSelectionNamespaces(platform::xml::Document& document, const String& namespaces);

inline std::u16string_view View(const String& text)
{
    return std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length()));
}
inline String FromStd(const std::u16string& text)
{
    return String(text.data(), static_cast<int>(text.size()));
}

} // namespace Private

} // namespace Remotix
