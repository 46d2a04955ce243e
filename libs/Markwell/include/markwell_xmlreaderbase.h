// The reading frame through which every XML input of the system is parsed: the SAX
// reader turns the input into five hooks (start and end document, start and end
// element, characters); whatever a hook raises, and whatever the parser finds wrong,
// reaches the reader base's error model.
//
// With m_bThrowErrors (the default) the first error stops the parse and is raised
// after it, with code, line, column and the failed input (URL or text) as context.
// With it cleared every error goes to OnError and into the error list, and the parse
// goes on where it can (schema violations always can). An abort is no error: the read
// returns true and IsAborted() says so. The end event fires however a read ends.
//
// Input is never fetched from the network; DTDs and external entities are refused
// and entity expansion is bounded.
#pragma once

#include "markwell_xmlcontenthandler.h"
#include "markwell_xmlencoding.h"

#include <Faulter_Exceptions.h>
#include <Lexmoor_Reader.h>
#include <platform/bstr.h>
#include <platform/xmlsax.h>
#include <platform/xmlsaxutf8.h>
#include <vosk_Arrays.h>

#include <exception>
#include <memory>
#include <string_view>

namespace platform::xml {
class SaxReader;
}

namespace Markwell {

// A parse error with its position; the context is always empty.
class XMLExceptionInfo : public Lexmoor::ReaderExceptionInfo
{
public:
    XMLExceptionInfo(int line, int column, const Textura::StringT<char>& message)
        : ReaderExceptionInfo(line, column, message, Textura::StringT<char>())
    {}
    XMLExceptionInfo(int code, int line, int column, const Textura::StringT<char>& message)
        : ReaderExceptionInfo(code, line, column, message, Textura::StringT<char>())
    {}
};

class XMLReaderBase : public XMLContentHandler, public Lexmoor::ReaderBase
{
public:
    XMLReaderBase();
    ~XMLReaderBase() override;

    // Each runs one parse and returns true when it finished or was aborted.
    bool ReadFromURL(const XMLView& url);
    // Validates against the schema; clears m_bThrowErrors for good, so that every
    // violation is reported. Later reads of this reader validate too.
    bool ValidateFromURL(const XMLView& url, const XMLView& schemaLocation, const XMLView& namespaceURI);
    bool ReadFromString(const XMLView& text);
    bool ReadFromString(const Textura::LightStringT<char>& text);
    // The characters of the BSTR, read in place (a null BSTR is empty text).
    bool ReadFromBSTR(BSTR text);
    // UTF-16 when the bytes start with FF FE or look like UTF-16 markup, else UTF-8.
    bool ReadFromByteArray(const void* data, int byteCount);
    bool ReadFromByteArray(const void* data, int byteCount, XMLEncoding encoding);
    bool ReadFromByteArray(const vosk::ArrayT<unsigned char>& bytes);
    bool ReadFromByteArray(const vosk::ArrayT<unsigned char>& bytes, XMLEncoding encoding);

    int GetErrorCount() const { return m_Errors.Count(); }
    InfoPtr GetError(int index) const { return m_Errors[index]; }
    void GetErrorMessages(vosk::ArrayT<Textura::StringT<char16_t>>& messages) const;
    bool IsAborted() const { return m_bAborted; }
    // Stops the parse at the next event; the read still returns true.
    void HandleAbort();
    void ResetErrorInfo();

    // Which text reaches DoCharacters: every piece (the default), all but the pieces
    // that are XML white space alone (the layout between elements), or none. Text
    // passed over is never decoded. A hook may change it for the text that follows;
    // it holds for later reads of this reader too. The parser may hand over white
    // space inside a value as a piece of its own (after a reference): a reader that
    // keeps the text of an element wants all text while that element is open, and may
    // ask for it joined: the pieces between two other events then arrive in one call,
    // made just before the event that follows them; joined with the end, the text that
    // an end tag follows arrives with it, in DoEndElementWithText. The values are the
    // platform reader's own: a reader that changes it at every element pays a store.
    enum TextEnum
    {
        kAllText,
        kNoBlankText,
        kNoText,
        kAllTextJoined,
        kAllTextJoinedWithEnd
    };
    void SetTextDelivery(TextEnum delivery)
    {
        m_pHandler->SetTextDelivery(static_cast<platform::xml::TextDelivery>(delivery));
    }

    // For hooks: report with the parser's current line and column.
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
    int GetLine() const;
    int GetColumn() const;

    // The number of line feeds of the input: the upper bound of progress.
    int CalcEndLineCount(const void* data, int byteCount, XMLEncoding encoding);
    int CalcEndLineCountInFile(const XMLView& fileName);
    int CalcEndLineCountInBSTR(BSTR text);

protected:
    // A reader may take the element and text events directly, with the parser's views
    // as they stand, instead of through the hook table (DirectXMLReader does so): built
    // with HooksOf<Reader>, Reader being its own class, it has the events call its
    // HandleStartElement, HandleEndElement, HandleEndElementWithText and
    // HandleCharacters (the arguments of the hooks as std::u16string_view, and the
    // attributes: the parser's list, platform::xml::Attributes, as it stands, where the
    // hook table hands over the XMLElementAttributes made of it).
    template <class Reader>
    struct HooksOf
    {};
    template <class Reader>
    explicit XMLReaderBase(HooksOf<Reader>) : XMLReaderBase(static_cast<Events*>(new EventsOf<Reader>(*this)))
    {}
    // The same with the element and text events as the parser's UTF-8 bytes (see
    // platform::xml::Utf8Events): the reader's HandleStartElement, HandleEndElement,
    // HandleEndElementWithText and HandleCharacters take the names as
    // platform::xml::Utf8Name, the attributes as platform::xml::Utf8Attributes and the
    // text as std::string_view.
    template <class Reader>
    struct ByteHooksOf
    {};
    template <class Reader>
    explicit XMLReaderBase(ByteHooksOf<Reader>)
        : XMLReaderBase(static_cast<Events*>(new ByteEventsOf<Reader>(*this)))
    {}

    // For a reader of bytes (ByteHooksOf) that takes an element of text alone in one
    // event, its HandleElementWithText (see DirectXMLBytesReader): allowed before its
    // first read, whether the parser holds each start tag that follows back until the
    // next tag (see platform::xml::Utf8Events::HoldStartTags). A reader that takes such
    // elements only in some places asks for it there: a start tag held back in vain
    // costs more than one let through.
    void AllowElementsWithText()
    {
        if (m_pByteEvents)
            m_pByteEvents->AllowHoldingStartTags();
    }
    void TakeElementsWithText(bool take)
    {
        if (m_pByteEvents)
            m_pByteEvents->HoldStartTags(take);
    }

    // What a hook failure means; answers true when the parse may go on.
    virtual bool HandleException(const InfoPtr& info);
    // The joined text that an end tag follows and that end tag (kAllTextJoinedWithEnd),
    // as one hook: by default DoCharacters, then DoEndElement unless it asked for an
    // abort. What it raises ends the element too.
    virtual void DoEndElementWithText(const XMLView& text, const XMLView& namespaceURI,
                                      const XMLView& localName, const XMLView& qName);

private:
    class Events;
    template <class Reader>
    class EventsOf;
    template <class Reader>
    class ByteEventsOf;
    friend class Events;
    // Takes over `events`; none: the events of the hook table.
    explicit XMLReaderBase(Events* events);
    enum class Source
    {
        File,
        Text,
        Bytes
    };

    bool Read(Source source, const void* data, std::size_t size, XMLEncoding encoding);
    void ParserError(int code, int line, int column, const Textura::StringT<char16_t>& message);
    void HandleResult();
    void Collect(const InfoPtr& info);

    std::unique_ptr<Events> m_pEvents;
    platform::xml::ISaxHandler* m_pHandler;   // the events, as the parser sees them
    platform::xml::Utf8Events* m_pByteEvents; // the same, for a reader of bytes; else none
    std::unique_ptr<platform::xml::SaxReader> m_pSAXReader;
    bool m_bAborted = false;
    bool m_bCollectErrors = true;
    Textura::StringT<char16_t> m_strErrorSource;
    InfoPtr m_pPendingException;
    vosk::ArrayT<InfoPtr> m_Errors;
    int m_nEndLineCount = 0;
    // Progress is reported after every kProgressStep elements ended, counted down
    // over all reads.
    static constexpr int kProgressStep = 100;
    int m_nUntilProgress = kProgressStep;
};

// The parser's events as they reach a reader's hooks, through the hook table. Every
// hook runs guarded: what it raises, and an abort it asks for, reach the reader
// base's error model.
class XMLReaderBase::Events : public platform::xml::ISaxHandler
{
public:
    explicit Events(XMLReaderBase& reader) : m_Reader(reader) {}

    void StartDocument() override;
    void EndDocument() override;
    void StartElement(std::u16string_view uri, std::u16string_view localName, std::u16string_view qName,
                      const platform::xml::Attributes& attributes) override;
    void EndElement(std::u16string_view uri, std::u16string_view localName,
                    std::u16string_view qName) override;
    void EndElementWithText(std::u16string_view text, std::u16string_view uri, std::u16string_view localName,
                            std::u16string_view qName) override;
    void Characters(std::u16string_view text) override;
    void Error(const platform::xml::ErrorInfo& error) override;

protected:
    static XMLView View(std::u16string_view text) { return ViewOf(text); }

    // After an element's end went through: progress every kProgressStep elements.
    void Ended()
    {
        if (--m_Reader.m_nUntilProgress > 0)
            return;
        Progress();
    }

    // Runs a hook; answers true when it went through without an error or abort. The
    // way through (every event of a good document) only asks for an abort; a failure
    // is handled out of line. Inline in every event, which is little more than it.
    template <class Hook>
    [[gnu::always_inline]] bool Guard(const Hook& hook)
    {
        try {
            hook();
        } catch (const Faulter::InformativeException& e) {
            return Failed(e.GetExceptionInfo());
        } catch (const std::exception& e) {
            return Failed(e);
        }
        return !m_Reader.m_bAborted || Failed(InfoPtr());
    }

private:
    void Progress();
    // After a hook that raised `info` or asked for an abort (no `info`): false.
    bool Failed(const InfoPtr& info);
    bool Failed(const std::exception& error);

protected:
    XMLReaderBase& m_Reader;
};

// The events of a reader that takes them directly (see HooksOf). The reader is
// reached as its own class when an event comes, once it is built.
template <class Reader>
class XMLReaderBase::EventsOf final : public Events
{
public:
    explicit EventsOf(XMLReaderBase& reader) : Events(reader) {}

    void StartElement(std::u16string_view uri, std::u16string_view localName, std::u16string_view qName,
                      const platform::xml::Attributes& attributes) override
    {
        Guard([&] { Hooks().HandleStartElement(uri, localName, qName, attributes); });
    }
    void EndElement(std::u16string_view uri, std::u16string_view localName,
                    std::u16string_view qName) override
    {
        if (Guard([&] { Hooks().HandleEndElement(uri, localName, qName); }))
            Ended();
    }
    void EndElementWithText(std::u16string_view text, std::u16string_view uri, std::u16string_view localName,
                            std::u16string_view qName) override
    {
        if (Guard([&] { Hooks().HandleEndElementWithText(text, uri, localName, qName); }))
            Ended();
    }
    void Characters(std::u16string_view text) override
    {
        Guard([&] { Hooks().HandleCharacters(text); });
    }

private:
    Reader& Hooks() const { return static_cast<Reader&>(m_Reader); }
};

// The events of a reader that takes them directly as bytes (see ByteHooksOf).
template <class Reader>
class XMLReaderBase::ByteEventsOf final : public Events, public platform::xml::Utf8Events
{
public:
    explicit ByteEventsOf(XMLReaderBase& reader) : Events(reader) {}

    using Events::Characters;
    using Events::EndElement;
    using Events::EndElementWithText;
    using Events::StartElement;
    void StartElement(const platform::xml::Utf8Name& name,
                      const platform::xml::Utf8Attributes& attributes) override
    {
        Guard([&] { Hooks().HandleStartElement(name, attributes); });
    }
    void EndElement(const platform::xml::Utf8Name& name) override
    {
        if (Guard([&] { Hooks().HandleEndElement(name); }))
            Ended();
    }
    void EndElementWithText(std::string_view text, const platform::xml::Utf8Name& name) override
    {
        if (Guard([&] { Hooks().HandleEndElementWithText(text, name); }))
            Ended();
    }
    void Characters(std::string_view text) override
    {
        Guard([&] { Hooks().HandleCharacters(text); });
    }
    // A reader that failed in it has taken the element: its events are not handed over again.
    bool ElementWithText(const platform::xml::Utf8Name& name, const platform::xml::Utf8Attributes& attributes,
                         std::string_view text) override
    {
        bool taken = true;
        if (Guard([&] { taken = Hooks().HandleElementWithText(name, attributes, text); }) && taken)
            Ended();
        return taken;
    }

private:
    Reader& Hooks() const { return static_cast<Reader&>(m_Reader); }
};

} // namespace Markwell
