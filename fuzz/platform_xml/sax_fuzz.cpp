// The SAX reader on any bytes: it must never crash, hang or leak, events must nest,
// a parse that ends normally has no errors, and an abort or a handler exception
// must end the parse cleanly. The first byte chooses the encoding, the element at
// which the handler aborts or throws, and whether it throws on the first error
// report (bit 7), as the readers above it do. The fourth encoding (Auto again) has
// the handler change the text it asks for at every element, and no text it passes
// over may arrive.
//
// Bytes after a marker of three 0xFF bytes are a second document with a mode byte of
// its own, read twice by the same reader after the first: it must read as it does with
// a fresh reader, with the same outcome, errors and counts, whatever the parse before
// left behind.
#include "platform/xmlsax.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace platform::xml;

struct Handler : ISaxHandler
{
    SaxReader* reader = nullptr;
    int stopAt = -1;
    bool throwInstead = false;
    bool throwOnError = false;
    bool changeText = false;
    int errors = 0;
    int elements = 0;
    int depth = 0;
    std::size_t units = 0;

    void StartElement(std::u16string_view uri, std::u16string_view local, std::u16string_view qName,
                      const Attributes& attributes) override
    {
        if (qName.empty() || local.empty() || qName.size() < local.size())
            std::abort();
        units += uri.size();
        for (int i = 0; i < attributes.Count(); ++i)
            units += attributes.QName(i).size() + attributes.Value(i).size() + attributes.Uri(i).size();
        ++depth;
        if (changeText) {
            static constexpr TextDelivery kCycle[] = {TextDelivery::All, TextDelivery::NoBlanks,
                                                      TextDelivery::None, TextDelivery::AllJoined,
                                                      TextDelivery::AllJoinedWithEnd};
            SetTextDelivery(kCycle[elements % 5]);
        }
        if (++elements == stopAt) {
            if (throwInstead)
                throw elements;
            reader->Abort();
        }
    }
    void EndElement(std::u16string_view, std::u16string_view, std::u16string_view qName) override
    {
        if (--depth < 0 || qName.empty())
            std::abort();
    }
    void EndElementWithText(std::u16string_view text, std::u16string_view uri, std::u16string_view local,
                            std::u16string_view qName) override
    {
        if (GetTextDelivery() != TextDelivery::AllJoinedWithEnd)
            std::abort();
        Characters(text);
        EndElement(uri, local, qName);
    }
    void Characters(std::u16string_view text) override
    {
        if (text.empty() || GetTextDelivery() == TextDelivery::None)
            std::abort();
        const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
        if (GetTextDelivery() == TextDelivery::NoBlanks && std::all_of(text.begin(), text.end(), blank))
            std::abort();
        units += text.size();
    }
    void Error(const ErrorInfo& error) override
    {
        if (++errors == 1 && throwOnError)
            throw error.code;
    }
};

// What a parse came to: its outcome with every error's code and place, and the
// handler's counts.
std::string Outcome(const Handler& handler, const ParseResult* result, const HandlerException* thrown)
{
    std::string text = result ? std::to_string(static_cast<int>(result->status)) : "thrown";
    if (thrown)
        text += " " + std::to_string(thrown->Line()) + ":" + std::to_string(thrown->Column());
    if (result)
        for (const ErrorInfo& e : result->errors)
            text += " " + std::to_string(e.code) + "@" + std::to_string(e.line) + ":" + std::to_string(e.column);
    return text + " " + std::to_string(handler.errors) + " " + std::to_string(handler.elements) + " " +
           std::to_string(handler.depth) + " " + std::to_string(handler.units);
}

// Parses bytes with a handler set up from mode; checks what every parse must hold and
// gives its outcome.
std::string Parse(SaxReader& reader, Handler& handler, std::uint8_t mode, std::string_view bytes)
{
    const InputEncoding encodings[] = {InputEncoding::Auto, InputEncoding::Utf8, InputEncoding::Utf16LE,
                                       InputEncoding::Auto};
    handler.SetTextDelivery(TextDelivery::All);
    handler.errors = handler.elements = handler.depth = 0;
    handler.units = 0;
    handler.reader = &reader;
    handler.stopAt = (mode >> 2) & 0x0F ? (mode >> 2) & 0x0F : -1;
    handler.throwInstead = (mode & 0x40) != 0;
    handler.throwOnError = (mode & 0x80) != 0;
    handler.changeText = (mode & 3) == 3;
    try {
        ParseResult result = reader.ParseMemory(bytes, encodings[mode & 3]);
        if (result.status == ParseStatus::Ok && handler.depth != 0)
            std::abort();
        if (result.status == ParseStatus::Failed && !result.HasErrors())
            std::abort();
        if (result.status == ParseStatus::Aborted && handler.elements != handler.stopAt)
            std::abort();
        return Outcome(handler, &result, nullptr);
    } catch (const HandlerException& e) {
        const bool thrownAtElement = handler.elements == handler.stopAt && handler.throwInstead;
        const bool thrownAtError = handler.errors > 0 && handler.throwOnError;
        if (!(thrownAtElement || thrownAtError) || (thrownAtElement && e.Line() <= 0))
            std::abort();
        return Outcome(handler, nullptr, &e);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0];
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    constexpr std::string_view kMarker("\xFF\xFF\xFF", 3);
    const std::size_t marker = bytes.find(kMarker);

    Handler handler;
    SaxReader reader(handler);
    if (marker != std::string_view::npos)
        Parse(reader, handler, 0, "<w/>"); // what the reader keeps for its parses is made
    Parse(reader, handler, mode, bytes.substr(0, marker));
    if (marker == std::string_view::npos)
        return 0;
    const std::string_view second = bytes.substr(marker + kMarker.size());
    if (second.empty())
        return 0;
    const auto secondMode = static_cast<std::uint8_t>(second.front());
    Handler freshHandler;
    SaxReader fresh(freshHandler);
    const std::string expected = Parse(fresh, freshHandler, secondMode, second.substr(1));
    // Read twice: the second time after itself.
    for (int time = 0; time < 2; ++time)
        if (Parse(reader, handler, secondMode, second.substr(1)) != expected)
            std::abort();
    return 0;
}
