/*
 * Turns the reader's UTF-16 names, attributes and text into UTF-8 for the platform's XML types.
 * Element and attribute names go through one cache, so a repeated name is converted once.
 * Attribute lists and text instead reuse member buffers, so each call replaces the previous
 * result.
 */
#include "markwell_xmlreader.h"

#include <platform/codepage.h>

namespace Markwell {

namespace {

std::u16string_view Plain(const XMLView& text)
{
    return std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length()));
}

} // namespace

void XMLHookBytes::Hold(Held& held, const XMLView& uri, const XMLView& localName, const XMLView& qName)
{
    // The UTF-8 strings are converted from these copies, and name is put together last, from
    // finished strings.
    held.qName16 = Plain(qName);
    held.localName16 = Plain(localName);
    held.uri16 = Plain(uri);
    held.qName = platform::ToUtf8(held.qName16);
    held.localName = platform::ToUtf8(held.localName16);
    held.uri = platform::ToUtf8(held.uri16);
    held.name = {held.qName, held.localName, held.uri, held.qName16, held.localName16, held.uri16};
}

const platform::xml::Utf8Name& XMLHookBytes::Name(const XMLView& namespaceURI, const XMLView& localName,
                                                  const XMLView& qName)
{
    return Kept(namespaceURI, localName, qName);
}

const platform::xml::Utf8Name& XMLHookBytes::Kept(const XMLView& uri, const XMLView& localName,
                                                  const XMLView& qName)
{
    std::u16string key(Plain(qName));
    // The separators keep different splits apart: "a" + "bc" and "ab" + "c" would otherwise give
    // the same key.
    key += u'\0';
    key += Plain(localName);
    key += u'\0';
    key += Plain(uri);
    // The map owns each entry through a pointer, so returned references survive a rehash or later
    // insertions.
    std::unique_ptr<Held>& held = m_Names[key];
    if (!held) {
        held = std::make_unique<Held>();
        Hold(*held, uri, localName, qName);
    }
    return held->name;
}

const platform::xml::Utf8Attributes& XMLHookBytes::Attributes(const XMLElementAttributes& attributes)
{
    const int count = attributes.Count();
    // Sized before the loop so that no value moves once an item has been built from it.
    m_Values.resize(static_cast<std::size_t>(count));
    m_Items.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        XMLView qName, value;
        attributes.Get(i, qName, value);
        const std::u16string_view q = Plain(qName);
        const std::size_t colon = q.find(u':');
        // "x:id" gives "id"; a name without a colon is its own local name.
        const std::u16string_view local = colon == std::u16string_view::npos ? q : q.substr(colon + 1);
        // Attributes are cached with an empty URI, whatever their prefix.
        const platform::xml::Utf8Name& name =
            Kept(XMLView(), XMLView(local.data(), static_cast<int>(local.size())), qName);
        m_Values[at] = platform::ToUtf8(Plain(value));
        m_Items[at] = {&name, m_Values[at]};
    }
    m_Attributes = platform::xml::Utf8Attributes(m_Items.data(), count);
    return m_Attributes;
}

std::string_view XMLHookBytes::Text(const XMLView& text)
{
    // The returned view lasts only until the next call.
    m_Text = platform::ToUtf8(Plain(text));
    return m_Text;
}

} // namespace Markwell
