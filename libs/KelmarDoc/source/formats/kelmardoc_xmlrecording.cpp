#include "kelmardoc_xmlrecording.h"

#include "services/kelmardoc_xmlattributes.h"

#include <exception>

namespace KelmarDoc::Private {

XMLRecording::XMLRecording()
{
    SetTextDelivery(kNoText);
    // Errors stay with this reader: a text that fails here is read the ordinary way.
    m_bThrowErrors = false;
}

bool XMLRecording::Record(const void* data, int length, Markwell::XMLEncoding encoding)
{
    m_Text.clear();
    m_Events.clear();
    m_Attributes.clear();
    bool recorded = false;
    try {
        recorded = ReadFromByteArray(data, length, encoding) && !IsAborted() && GetErrorCount() == 0;
    } catch (...) {
    }
    if (!recorded) {
        m_Text.clear();
        m_Events.clear();
        m_Attributes.clear();
    }
    return recorded;
}

XMLRecording::Span XMLRecording::Keep_(std::u16string_view text)
{
    const Span span{static_cast<std::uint32_t>(m_Text.size()), static_cast<std::uint32_t>(text.size())};
    m_Text.insert(m_Text.end(), text.begin(), text.end());
    return span;
}

void XMLRecording::Start_(std::u16string_view qName)
{
    m_Events.push_back(Event{Keep_(qName), static_cast<std::uint32_t>(m_Attributes.size()), 0});
}

void XMLRecording::Attribute_(std::u16string_view name, std::u16string_view value)
{
    if (IsNamespaceDeclaration(Markwell::XMLView(name.data(), static_cast<int>(name.size()))))
        return;
    const Span kept = Keep_(name);
    m_Attributes.push_back(Attribute{kept, Keep_(value)});
    ++m_Events.back().attributeCount;
}

void XMLRecording::HandleStartElement(std::u16string_view, std::u16string_view, std::u16string_view qName,
                                      const platform::xml::Attributes& attributes)
{
    Start_(qName);
    for (int i = 0; i < attributes.Count(); ++i)
        Attribute_(attributes.QName(i), attributes.Value(i));
}

void XMLRecording::HandleStartElement(std::u16string_view, std::u16string_view, std::u16string_view qName,
                                      const Markwell::XMLElementAttributes& attributes)
{
    Start_(qName);
    for (int i = 0; i < attributes.Count(); ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes.Get(i, name, value);
        Attribute_(std::u16string_view(name.c_str(), static_cast<std::size_t>(name.Length())),
                   std::u16string_view(value.c_str(), static_cast<std::size_t>(value.Length())));
    }
}

void XMLRecording::HandleEndElement(std::u16string_view, std::u16string_view, std::u16string_view qName)
{
    m_Events.push_back(Event{Keep_(qName), 0, -1});
}

void XMLRecording::HandleEndElementWithText(std::u16string_view, std::u16string_view, std::u16string_view,
                                            std::u16string_view qName)
{
    HandleEndElement({}, {}, qName);
}

} // namespace KelmarDoc::Private
