// The implementation half of an element-handler reader: a registry that dispatches
// each start and end element by its qualified name, exactly as written ("kx:Document"
// is not "Document"), to a handler bound to the implementation. Elements without a
// handler go to DoStartElement and DoEndElement. Start and end handlers are looked
// up independently.
//
// The implementation reports through its completion status that it has read what it
// needs: 1 lets the parse go on, 2 stops it after the current element.
#pragma once

#include "markwell_xmlcontenthandler.h"

#include <Textura_String.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Markwell {

class XMLReaderWrapper;

class XMLReaderImplBase : public XMLContentHandler
{
public:
    using StartHandler = std::function<void(XMLReaderImplBase*, const XMLAttributesPtr&)>;
    using EndHandler = std::function<void(XMLReaderImplBase*)>;

    XMLReaderImplBase() = default;
    explicit XMLReaderImplBase(XMLReaderWrapper* reader) : m_pReader(reader) {}
    ~XMLReaderImplBase() override = default;
    void SetReader(XMLReaderWrapper* reader) { m_pReader = reader; }

    // Report to the front reader, which adds the current line and column.
    template <class... A>
    void Error(const char16_t* format, const A&... args)
    {
        _Error(FormatXMLMessage(format, platform::PackedFormatArgs<A...>(args...).args()));
    }
    template <class... A>
    void Warning(const char16_t* format, const A&... args)
    {
        _Warning(FormatXMLMessage(format, platform::PackedFormatArgs<A...>(args...).args()));
    }
    void _Error(const Textura::StringT<char16_t>& message);
    void _Warning(const Textura::StringT<char16_t>& message);

    // A second handler for a name replaces the first.
    void RegisterStartElementHandler(const Textura::StringT<char16_t>& qName, StartHandler handler);
    void RegisterEndElementHandler(const Textura::StringT<char16_t>& qName, EndHandler handler);
    // True when a handler was removed.
    bool UnregisterStartElementHandler(const XMLView& qName);
    bool UnregisterEndElementHandler(const XMLView& qName);

    void StartElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName,
                      const XMLAttributesPtr& attributes);
    void EndElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName);

    int GetCompletionStatus() const { return m_nCompletionStatus; }
    // Back to status 0; derived implementations add their per-read state and call this.
    virtual void Reset() { m_nCompletionStatus = 0; }

protected:
    int m_nCompletionStatus = 0;

private:
    XMLReaderWrapper& Reader() const;

    XMLReaderWrapper* m_pReader = nullptr;
    // Looked up by view, without making a string.
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view key) const
        {
            return std::hash<std::u16string_view>()(key);
        }
    };
    template <class Handler>
    using Registry = std::unordered_map<std::u16string, Handler, Hash, std::equal_to<>>;

    // The names of a registry by one bit each, of their length and last unit: an
    // element whose bit is clear has no handler and is not looked up (most elements
    // of a document, and most end tags, have none). A bit may stand for several names.
    static std::uint64_t NameBit(std::u16string_view name)
    {
        const unsigned last = name.empty() ? 0u : name.back();
        return std::uint64_t(1) << ((name.size() * 7 + last) & 63);
    }
    template <class Handler>
    static std::uint64_t NameBits(const Registry<Handler>& registry);

    Registry<StartHandler> m_StartElementHandlers;
    Registry<EndHandler> m_EndElementHandlers;
    std::uint64_t m_nStartNames = 0; // NameBit of every start handler's name
    std::uint64_t m_nEndNames = 0;   // and of every end handler's
};

} // namespace Markwell
