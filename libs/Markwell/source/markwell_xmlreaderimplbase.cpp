/*
 * Sends each element event to the handler registered for its qualified name, or to DoStartElement
 * or DoEndElement when there is none. Start and end handlers sit in separate registries, each with
 * a 64-bit mask of name bits that rules out most lookups cheaply. Registering adds a bit and
 * unregistering rebuilds the mask, so a registered name always has its bit set. Errors and
 * warnings are passed on to the reader that the object is attached to.
 */
#include "markwell_xmlreaderimplbase.h"

#include "markwell_xmlreaderwrapper.h"

#include <Faulter_Errors.h>

namespace Markwell {

namespace {

std::u16string_view Key(const XMLView& name)
{
    // A view without a copy, so that a lookup for each element allocates nothing. It is valid only
    // as long as the name it was made from.
    return std::u16string_view(name.c_str(), static_cast<std::size_t>(name.Length()));
}

std::u16string Key(const Textura::StringT<char16_t>& name)
{
    return Textura::ToStdString(name);
}

template <class Registry>
bool Unregister(Registry& registry, const XMLView& qName)
{
    const auto found = registry.find(Key(qName));
    if (found == registry.end())
        return false;
    registry.erase(found);
    return true;
}

} // namespace

Textura::StringT<char16_t> FormatXMLMessage(const char16_t* format, platform::FormatArgs args)
{
    Textura::StringT<char16_t> text;
    // A null format gives an empty text, and the arguments are not looked at.
    if (format)
        text.FormatV(format, args);
    return text;
}

XMLReaderWrapper& XMLReaderImplBase::Reader() const
{
    // Errors and warnings need an attached reader; without one this raises an assertion instead of
    // using a null pointer.
    if (!m_pReader)
        Faulter::ThrowAssertException("m_pReader != NULL", "source\\markwell_xmlreaderimplbase", __LINE__);
    return *m_pReader;
}

void XMLReaderImplBase::_Error(const Textura::StringT<char16_t>& message)
{
    Reader()._Error(message);
}

void XMLReaderImplBase::_Warning(const Textura::StringT<char16_t>& message)
{
    Reader()._Warning(message);
}

template <class Handler>
std::uint64_t XMLReaderImplBase::NameBits(const Registry<Handler>& registry)
{
    // Rebuilt from the remaining names, because several names can share a bit: clearing the bit of
    // a removed name could hide another one that is still registered.
    std::uint64_t bits = 0;
    for (const auto& [name, handler] : registry)
        bits |= NameBit(name);
    return bits;
}

void XMLReaderImplBase::RegisterStartElementHandler(const Textura::StringT<char16_t>& qName,
                                                    StartHandler handler)
{
    std::u16string key = Key(qName);
    // Has to precede the next line, which moves the key away. Registering a name again replaces
    // its handler.
    m_nStartNames |= NameBit(key);
    m_StartElementHandlers[std::move(key)] = std::move(handler);
}

void XMLReaderImplBase::RegisterEndElementHandler(const Textura::StringT<char16_t>& qName, EndHandler handler)
{
    std::u16string key = Key(qName);
    m_nEndNames |= NameBit(key);
    m_EndElementHandlers[std::move(key)] = std::move(handler);
}

bool XMLReaderImplBase::UnregisterStartElementHandler(const XMLView& qName)
{
    if (!Unregister(m_StartElementHandlers, qName))
        return false;
    m_nStartNames = NameBits(m_StartElementHandlers);
    return true;
}

bool XMLReaderImplBase::UnregisterEndElementHandler(const XMLView& qName)
{
    if (!Unregister(m_EndElementHandlers, qName))
        return false;
    m_nEndNames = NameBits(m_EndElementHandlers);
    return true;
}

void XMLReaderImplBase::StartElement(const XMLView& namespaceURI, const XMLView& localName,
                                     const XMLView& qName, const XMLAttributesPtr& attributes)
{
    // A name whose bit is clear (every name, without handlers) is not hashed at all.
    const std::u16string_view key = Key(qName);
    // A clear bit proves that the name is not registered; a set bit proves nothing, so find still
    // decides.
    const auto found =
        (m_nStartNames & NameBit(key)) == 0 ? m_StartElementHandlers.end() : m_StartElementHandlers.find(key);
    // A registered handler takes the place of DoStartElement, it does not run in addition to it.
    // It is called where it is stored, so its entry must stay registered until it returns.
    if (found != m_StartElementHandlers.end())
        found->second(this, attributes);
    else
        DoStartElement(namespaceURI, localName, qName, attributes);
}

void XMLReaderImplBase::EndElement(const XMLView& namespaceURI, const XMLView& localName,
                                   const XMLView& qName)
{
    const std::u16string_view key = Key(qName);
    const auto found =
        (m_nEndNames & NameBit(key)) == 0 ? m_EndElementHandlers.end() : m_EndElementHandlers.find(key);
    if (found != m_EndElementHandlers.end())
        found->second(this);
    else
        DoEndElement(namespaceURI, localName, qName);
}

} // namespace Markwell
