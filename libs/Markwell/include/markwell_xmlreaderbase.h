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
#include <platform/bytes.h>
#include <platform/xmlsax.h>
#include <platform/xmlsaxutf8.h>
#include <vosk_Arrays.h>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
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
    // For a reader of bytes (ByteHooksOf) whose hooks let its elements come in runs
    // (see ByteEventsOf): whether they do (the default), or each goes to the reader as
    // the parser meets it. The reader sees the same either way; the switch is there to
    // show it.
    void SetElementRuns(bool runs)
    {
        if (platform::xml::Utf8TagRun* run = m_pByteEvents ? m_pByteEvents->TagRun() : nullptr)
            run->open = runs;
    }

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
    // While a run of elements goes to the reader (ByteEventsOf), where the parser stood
    // at the event it is handed: GetLine and GetColumn answer it. -1: no run.
    int m_nRunLine = -1;
    int m_nRunColumn = 0;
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
//
// A reader whose hooks answer TakesElementLive(name) takes its start and end tags in
// runs: the parser goes on through up to kRunEvents of them, each kept with its
// attributes' bytes and where the parser stood, and the run then goes to the reader's
// hooks in one go. Run element by element, the parser's code and the reader's push
// each other out of the instruction cache at every tag; in runs each stays in it. The
// parser adds most tags to the run itself, without a call for each (the run is the
// parser's Utf8TagRun, see platform::xml::Utf8Events::TagRun); the calls below keep
// the others it may hold.
// The reader sees what it would have seen: the same events in the same order, Line
// and Column answering each event's place, progress counted the same, and nothing
// after a hook that stopped the parse. A run goes to the reader before any other event
// (text, an error, the document's end). The reader takes live, as the parser meets
// them, every element it names, with everything inside it, and every tag while it asks
// for text or holds start tags back. Its hooks run only when a run is handed over, so
// it must name every element whose hooks ask for text or hold start tags back (one
// whose text it reads), and every element whose events it hands on to another handler.
template <class Reader>
class XMLReaderBase::ByteEventsOf final : public Events, public platform::xml::Utf8Events
{
    static constexpr bool kRuns = requires(const Reader& reader, const platform::xml::Utf8Name& name)
    {
        {
            reader.TakesElementLive(name)
            } -> std::convertible_to<bool>;
    };
    // A reader may take the tags of a run by hooks of their own: no tag of a run is of an
    // element it takes live, nor inside one. What the reader asks of the parser after its
    // events (the text it takes) is then asked once, when the run is over (EndOfRun, which
    // must not throw), from the state the run left: no text comes while a run plays.
    static constexpr bool kRunHooks = requires(Reader & reader, const platform::xml::Utf8Name& name,
                                               const platform::xml::Utf8Attributes& attributes)
    {
        reader.HandleRunStartElement(name, attributes);
        reader.HandleRunEndElement(name);
        reader.EndOfRun();
    };

public:
    explicit ByteEventsOf(XMLReaderBase& reader) : Events(reader)
    {
        if constexpr (kRuns) {
            m_Run.open = true; // as the reader base's setting starts
            SetTagRun(&m_Run);
        }
    }

    using Events::Characters;
    using Events::EndElement;
    using Events::EndElementWithText;
    using Events::StartElement;
    void StartDocument() override
    {
        if constexpr (kRuns) {
            m_Run.Clear(); // a parse that ended in an exception may have left one
            m_Run.depth = m_Run.liveDepth = 0;
            std::fill(std::begin(m_Answers), std::end(m_Answers), Answer());
        }
        Events::StartDocument();
    }
    void EndDocument() override
    {
        if (Played())
            Events::EndDocument();
    }
    void Error(const platform::xml::ErrorInfo& error) override
    {
        if (Played())
            Events::Error(error);
    }
    void StartElement(const platform::xml::Utf8Name& name,
                      const platform::xml::Utf8Attributes& attributes) override
    {
        if constexpr (kRuns) {
            ++m_Run.depth;
            if (m_Run.liveDepth == 0 && m_Run.open && Quiet()) {
                if (!TakesLive(name)) {
                    if (Keep(name, attributes))
                        return;
                } else {
                    m_Run.liveDepth = m_Run.depth;
                }
            }
            if (!Played())
                return;
        }
        Guard([&] { Hooks().HandleStartElement(name, attributes); });
    }
    void EndElement(const platform::xml::Utf8Name& name) override
    {
        if constexpr (kRuns) {
            const bool live = m_Run.liveDepth != 0 || !m_Run.open || !Quiet();
            if (m_Run.depth-- == m_Run.liveDepth)
                m_Run.liveDepth = 0;
            if (!live)
                return KeepEnd(name);
            if (!Played())
                return;
        }
        if (Guard([&] { Hooks().HandleEndElement(name); }))
            Ended();
    }
    void EndElementWithText(std::string_view text, const platform::xml::Utf8Name& name) override
    {
        if constexpr (kRuns) {
            if (m_Run.depth-- == m_Run.liveDepth)
                m_Run.liveDepth = 0;
        }
        if (!Played())
            return;
        if (Guard([&] { Hooks().HandleEndElementWithText(text, name); }))
            Ended();
    }
    void Characters(std::string_view text) override
    {
        if (Played())
            Guard([&] { Hooks().HandleCharacters(text); });
    }
    // A reader that failed in it has taken the element: its events are not handed over again.
    bool ElementWithText(const platform::xml::Utf8Name& name, const platform::xml::Utf8Attributes& attributes,
                         std::string_view text) override
    {
        if (!Played())
            return true;
        bool taken = true;
        if (Guard([&] { taken = Hooks().HandleElementWithText(name, attributes, text); }) && taken)
            Ended();
        return taken;
    }

    // The parser adds the tags it may to the run itself (see Utf8Events::TagRun).
    bool KeepsTag(const platform::xml::Utf8Name& name) override
    {
        if constexpr (kRuns)
            return !TakesLive(name);
        return false;
    }
    bool PlayTagRun() override { return PlayRun(); }

private:
    Reader& Hooks() const { return static_cast<Reader&>(m_Reader); }

    using Run = platform::xml::Utf8TagRun;
    static constexpr std::size_t kRunEvents = Run::kTags;
    static constexpr std::size_t kRunItems = Run::kItems;
    static constexpr std::size_t kRunBytes = Run::kBytes;
    struct Answer
    {
        const platform::xml::Utf8Name* name = nullptr;
        bool live = false;
    };
    static constexpr int kAnswerBits = 4;

    // The parser takes no text and holds no start tag back: a tag may wait in a run.
    bool Quiet() const
    {
        return m_Reader.m_pHandler->GetTextDelivery() == platform::xml::TextDelivery::None &&
               !HoldsStartTags();
    }
    // The reader's TakesElementLive, asked once per name object and parse: a name
    // stays the same object for the whole parse, and a few kinds make up a document.
    bool TakesLive(const platform::xml::Utf8Name& name)
    {
        const auto at = reinterpret_cast<std::uintptr_t>(&name);
        Answer& answer = m_Answers[(at * 0x9E3779B97F4A7C15ULL) >> (64 - kAnswerBits)];
        if (answer.name != &name) [[unlikely]]
            answer = {&name, Hooks().TakesElementLive(name)};
        return answer.live;
    }
    // Keeps the start tag in the run, handing the run over first where it has no room
    // (where that stopped the parse, the tag never came); false where the tag is too
    // large for a run and goes live.
    bool Keep(const platform::xml::Utf8Name& name, const platform::xml::Utf8Attributes& attributes)
    {
        if (!m_Run.tags) [[unlikely]]
            m_Run.Make();
        const int count = attributes.Count();
        for (;;) {
            if (m_Run.tagCount < kRunEvents &&
                kRunItems - m_Run.itemCount >= static_cast<std::size_t>(count)) {
                platform::xml::Utf8Attributes::Item* const items = m_Run.items.get() + m_Run.itemCount;
                std::size_t used = m_Run.byteCount;
                int i = 0;
                for (; i < count; ++i) {
                    const std::string_view value = attributes.Value(i);
                    if (kRunBytes - used < value.size()) [[unlikely]]
                        break;
                    char* const copy = m_Run.bytes.get() + used;
                    if (value.size() > platform::kFewBytes) [[unlikely]]
                        std::memcpy(copy, value.data(), value.size());
                    else
                        platform::CopyFew(copy, value.data(), value.size());
                    used += value.size();
                    items[i] = {&attributes.Name(i), std::string_view(copy, value.size())};
                }
                if (i == count) [[likely]] {
                    Add(name, static_cast<std::uint32_t>(m_Run.itemCount), count);
                    m_Run.itemCount += static_cast<std::size_t>(count);
                    m_Run.byteCount = used;
                    return true;
                }
            }
            if (m_Run.tagCount == 0)
                return false;
            if (!PlayRun())
                return true;
        }
    }
    // Keeps the end tag in the run, handing the run over first where it has no room
    // (where that stopped the parse, the end tag never came).
    void KeepEnd(const platform::xml::Utf8Name& name)
    {
        if (!m_Run.tags) [[unlikely]]
            m_Run.Make();
        if (m_Run.tagCount < kRunEvents || PlayRun())
            Add(name, 0, -1);
    }
    void Add(const platform::xml::Utf8Name& name, std::uint32_t firstItem, int count)
    {
        m_Run.tags[m_Run.tagCount++] = Run::Tag{&name, TagPlace(), firstItem, count};
    }
    // Hands the run over; false where one of its hooks stopped the parse (the events
    // after it are dropped, as the parser would never have delivered them).
    bool Played()
    {
        if constexpr (kRuns) {
            if (m_Run.tagCount != 0)
                return PlayRun();
        }
        return true;
    }
    [[gnu::noinline]] bool PlayRun()
    {
        struct Done
        {
            ByteEventsOf& events;
            ~Done()
            {
                events.m_Reader.m_nRunLine = -1;
                events.m_Run.Clear();
                if constexpr (kRunHooks)
                    events.Hooks().EndOfRun();
            }
        } done{*this};
        for (const Run::Tag& event : std::span(m_Run.tags.get(), m_Run.tagCount)) {
            m_Reader.m_nRunLine = event.place.line;
            m_Reader.m_nRunColumn = event.place.column;
            if (event.count < 0) {
                if (Guard([&] { EndOfRunTag(*event.name); }))
                    Ended();
                else if (m_Reader.m_bAborted)
                    return false;
            } else {
                const platform::xml::Utf8Attributes attributes(m_Run.items.get() + event.firstItem,
                                                               event.count);
                if (!Guard([&] { StartOfRunTag(*event.name, attributes); }) && m_Reader.m_bAborted)
                    return false;
            }
        }
        return true;
    }
    void StartOfRunTag(const platform::xml::Utf8Name& name, const platform::xml::Utf8Attributes& attributes)
    {
        if constexpr (kRunHooks)
            Hooks().HandleRunStartElement(name, attributes);
        else
            Hooks().HandleStartElement(name, attributes);
    }
    void EndOfRunTag(const platform::xml::Utf8Name& name)
    {
        if constexpr (kRunHooks)
            Hooks().HandleRunEndElement(name);
        else
            Hooks().HandleEndElement(name);
    }

    Run m_Run;
    Answer m_Answers[1 << kAnswerBits];
};

} // namespace Markwell
