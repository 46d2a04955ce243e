#include "remotix_davpropertycollection.h"

#include <Faulter_Errors.h>

#include <exception>
#include <string>

namespace Remotix {

namespace Private {

namespace {

template <class F>
auto Xml(const F& call) -> decltype(call())
{
    try {
        return call();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        const std::string text = error.what();
        Faulter::ThrowException_(text.c_str(), static_cast<int>(text.size()));
    }
}

} // namespace

std::optional<platform::xml::Node> SelectSingle(const platform::xml::Node& context, const String& xpath)
{
    return Xml([&] { return context.SelectSingleNode(View(xpath)); });
}

std::optional<platform::xml::Node> SelectSingle(const platform::xml::Document& context, const String& xpath)
{
    return Xml([&] { return context.SelectSingleNode(View(xpath)); });
}

std::vector<platform::xml::Node> SelectAll(const platform::xml::Document& context, const String& xpath)
{
    return Xml([&] { return context.SelectNodes(View(xpath)); });
}

void SetSelectionNamespaces(platform::xml::Document& document, const String& namespaces)
{
    Xml([&] {
        document.SetProperty(u"SelectionNamespaces", View(namespaces));
        return 0;
    });
}

} // namespace Private

Holdwell::CoPtr<IDAVPropertyCollection>
DAVPropertyCollection::Create(std::optional<platform::xml::Node> element)
{
    return Holdwell::CoPtr<IDAVPropertyCollection>(
        new Holdwell::UnknownImplT<DAVPropertyCollection>(std::move(element)));
}

String DAVPropertyCollection::GetXML() const
{
    if (!m_element)
        return String();
    return Private::FromStd(m_element->Xml());
}

void DAVPropertyCollection::GetPropertyNames(StringInserter inserter) const
{
    inserter.Empty();
    if (!m_element)
        return;
    // Every child, whatever its kind; the namespace is not reported.
    for (const platform::xml::Node& child : m_element->ChildNodes()) {
        std::u16string name = child.Name();
        if (const std::size_t colon = name.rfind(u':'); colon != std::u16string::npos)
            name.erase(0, colon + 1);
        inserter.Add(Private::FromStd(name));
    }
}

Holdwell::CoPtr<IDAVPropertyCollection> DAVPropertyCollection::GetProperty(String xpath) const
{
    if (!m_element)
        return Holdwell::CoPtr<IDAVPropertyCollection>();
    std::optional<platform::xml::Node> selected = Private::SelectSingle(*m_element, xpath);
    if (!selected)
        return Holdwell::CoPtr<IDAVPropertyCollection>();
    return Create(std::move(selected));
}

String DAVPropertyCollection::GetPropertyValue(String name) const
{
    if (!m_element)
        return String();
    bool qualified = false;
    for (int i = 0; i < name.Length() && !qualified; ++i)
        qualified = name[i] == u':';
    const String path = qualified ? name : String(u"dav:") + name;
    const std::optional<platform::xml::Node> selected = Private::SelectSingle(*m_element, path);
    return selected ? Private::FromStd(selected->Text()) : String();
}

HRESULT DAVPropertyCollection::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IDAVPropertyCollection>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

} // namespace Remotix
