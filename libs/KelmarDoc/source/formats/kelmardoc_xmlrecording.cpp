#include "kelmardoc_xmlrecording.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace KelmarDoc::Private {

XMLRecording::XMLRecording()
{
    SetTextDelivery(kNoText);
    // Errors stay with this reader: a text that fails here is read the ordinary way.
    m_bThrowErrors = false;
}

bool XMLRecording::Record(const void* data, int length, Markwell::XMLEncoding encoding)
{
    m_nText = 0;
    m_Events.clear();
    m_Attributes.clear();
    bool recorded = false;
    try {
        recorded = ReadFromByteArray(data, length, encoding) && !IsAborted() && GetErrorCount() == 0;
    } catch (...) {
    }
    m_Playing.clear();
    if (!recorded) {
        m_nText = 0;
        m_Events.clear();
        m_Attributes.clear();
        return false;
    }
    m_Playing.reserve(m_Attributes.size());
    for (const Attribute& attribute : m_Attributes)
        m_Playing.push_back(XMLAttribute{View(attribute.name), View(attribute.value)});
    return true;
}

char16_t* XMLRecording::Grow_(std::size_t count)
{
    // The spans are offsets: the block may move.
    const std::size_t room = std::max({2 * m_nTextRoom, m_nText + count, std::size_t{4096}});
    if (room > UINT32_MAX)
        throw std::length_error("XMLRecording");
    auto grown = std::make_unique_for_overwrite<char16_t[]>(room);
    if (m_nText > 0)
        std::memcpy(grown.get(), m_pText.get(), m_nText * sizeof(char16_t));
    m_pText = std::move(grown);
    m_nTextRoom = room;
    return m_pText.get() + m_nText;
}

namespace {

// "xmlns" or "xmlns:" followed by a prefix (as IsNamespaceDeclaration), on the bytes.
bool DeclaresNamespace(std::string_view qName)
{
    return qName.starts_with("xmlns") && (qName.size() == 5 || qName[5] == ':');
}

} // namespace

XMLRecording::Span XMLRecording::Keep_(std::u16string_view text)
{
    char16_t* room = Room_(text.size());
    if (!text.empty())
        std::memcpy(room, text.data(), text.size() * sizeof(char16_t));
    const Span span{static_cast<std::uint32_t>(m_nText), static_cast<std::uint32_t>(text.size())};
    m_nText += text.size();
    return span;
}

XMLRecording::Span XMLRecording::KeepWidened_(std::string_view bytes)
{
    // Never more units than bytes.
    const std::size_t units = platform::xml::WidenUtf8(bytes, Room_(bytes.size()));
    const Span span{static_cast<std::uint32_t>(m_nText), static_cast<std::uint32_t>(units)};
    m_nText += units;
    return span;
}

void XMLRecording::HandleStartElement(const platform::xml::Utf8Name& name,
                                      const platform::xml::Utf8Attributes& attributes)
{
    m_Events.push_back(Event{Keep_(name.qName16), static_cast<std::uint32_t>(m_Attributes.size()), 0});
    for (int i = 0; i < attributes.Count(); ++i) {
        const platform::xml::Utf8Name& attributeName = attributes.Name(i);
        if (DeclaresNamespace(attributeName.qName))
            continue;
        const Span kept = Keep_(attributeName.qName16);
        m_Attributes.push_back(Attribute{kept, KeepWidened_(attributes.Value(i))});
        ++m_Events.back().attributeCount;
    }
}

void XMLRecording::HandleEndElement(const platform::xml::Utf8Name& name)
{
    m_Events.push_back(Event{Keep_(name.qName16), 0, -1});
}

void XMLRecording::HandleEndElementWithText(std::string_view, const platform::xml::Utf8Name& name)
{
    HandleEndElement(name);
}

} // namespace KelmarDoc::Private
