/*
 * Runs a SAX parse over a file, a text or a byte array and hands the parser's events to the
 * reader's Do methods. The public read methods settle source, size and encoding and end in Read,
 * which puts the parse between DoBegin and DoEnd. Parser callbacks arrive in Events, which calls
 * the reader inside Guard; failures pass through Failed, HandleException and ParserError. With
 * m_bThrowErrors set, an error stops the parse and HandleResult reports it afterwards; otherwise
 * errors are reported as they come. m_bAborted marks a deliberate stop, which counts as success.
 */
#include "markwell_xmlreaderbase.h"

#include <Faulter_Errors.h>
#include <Faulter_Exceptions.h>
#include <Streams_FileStreams.h>

#include <platform/codepage.h>
#include <platform/xmlsax.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

namespace Markwell {

namespace {

// The line feed bytes of a text. Counted in blocks of at most 255 bytes into a byte
// wide sum, which the compiler keeps in vector registers, 16 or 32 bytes a step
// (a count straight into a std::size_t widens every byte to 64 bits first).
std::size_t CountLineFeedBytes(const char* bytes, std::size_t count)
{
    std::size_t total = 0;
    while (count > 0) {
        // 255 is the most an unsigned byte holds, so even a block made up of nothing but line
        // feeds cannot wrap partial. 600 bytes go as blocks of 255, 255 and 90.
        const std::size_t block = count < 255 ? count : 255;
        unsigned char partial = 0;
        for (std::size_t i = 0; i < block; ++i)
            partial = static_cast<unsigned char>(partial + (bytes[i] == '\n'));
        total += partial;
        bytes += block;
        count -= block;
    }
    return total;
}

// Thrown out of a parser callback to end the parse as failed.
struct StopParse
{};

Textura::StringT<char16_t> Widen(const char* text, int length)
{
    Textura::StringT<char16_t> wide;
    wide.CopyCP(0, text, length);
    return wide;
}

Textura::StringT<char16_t> MessageOf(const Lexmoor::ReaderBase::InfoPtr& info)
{
    return Widen(info->GetMessage(), info->GetMessageLength());
}

Textura::StringT<char> Narrow(const Textura::StringT<char16_t>& text)
{
    Textura::StringT<char> narrow;
    // Passes the same code page argument as Widen, so a message narrowed for an XMLExceptionInfo
    // comes back through MessageOf by the matching conversion.
    narrow.CopyCP(0, text.c_str(), text.Length());
    return narrow;
}

Textura::StringT<char16_t> Wide(std::u16string_view text)
{
    return Textura::StringT<char16_t>(XMLView(text.data(), static_cast<int>(text.size())));
}

std::u16string_view Plain(const XMLView& text)
{
    return std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length()));
}

const Faulter::IExceptionWithCodeInfo* WithCode(const Lexmoor::ReaderBase::InfoPtr& info)
{
    // The cast gives null for information without an error code, and the callers pick their
    // DoError overload by that.
    return dynamic_cast<const Faulter::IExceptionWithCodeInfo*>(info.Get());
}

} // namespace

// ---- the parser's events -----------------------------------------------------------------

void XMLReaderBase::Events::StartDocument()
{
    Guard([&] { m_Reader.DoStartDocument(); });
}

void XMLReaderBase::Events::EndDocument()
{
    Guard([&] { m_Reader.DoEndDocument(); });
}

void XMLReaderBase::Events::StartElement(std::u16string_view uri, std::u16string_view localName,
                                         std::u16string_view qName,
                                         const platform::xml::Attributes& attributes)
{
    // The list counts no references: it is handed over as it stands, without a call.
    XMLElementAttributes list(&attributes);
    // The list is a local of this call, so a handler has to copy whatever it wants to keep after
    // DoStartElement returns.
    Guard([&] { m_Reader.DoStartElement(View(uri), View(localName), View(qName), XMLAttributesPtr(&list)); });
}

void XMLReaderBase::Events::EndElement(std::u16string_view uri, std::u16string_view localName,
                                       std::u16string_view qName)
{
    // Ended is skipped when Guard reports false, so it does not follow an end event that failed.
    if (Guard([&] { m_Reader.DoEndElement(View(uri), View(localName), View(qName)); }))
        Ended();
}

void XMLReaderBase::Events::EndElementWithText(std::u16string_view text, std::u16string_view uri,
                                               std::u16string_view localName, std::u16string_view qName)
{
    if (Guard([&] { m_Reader.DoEndElementWithText(View(text), View(uri), View(localName), View(qName)); }))
        Ended();
}

void XMLReaderBase::Events::Characters(std::u16string_view text)
{
    Guard([&] { m_Reader.DoCharacters(View(text)); });
}

void XMLReaderBase::Events::Error(const platform::xml::ErrorInfo& error)
{
    // Warnings stop here: they are neither reported nor collected, and they do not make
    // ParserError end the parse.
    if (!error.warning)
        m_Reader.ParserError(error.code, error.line, error.column, Wide(error.message));
}

void XMLReaderBase::Events::Progress()
{
    // The countdown restarts before the call, so it is already set should DoProgress throw. The
    // position is the current line, measured against the line feeds counted before the parse.
    m_Reader.m_nUntilProgress = kProgressStep;
    m_Reader.DoProgress(m_Reader.GetLine(), 0, m_Reader.m_nEndLineCount);
}

// Decides what follows an exception from a handler. Either HandleException deals with it and the
// parse may go on, or StopParse leaves this method. When it does return, the result is false,
// which tells the caller that the event did not run through.
bool XMLReaderBase::Events::Failed(const InfoPtr& info)
{
    if (!m_Reader.m_bAborted && info && !m_Reader.HandleException(info)) {
        // HandleException has left the exception in m_pPendingException, so the zeros and the
        // empty message are not used. In throwing mode ParserError collects the information and
        // throws StopParse itself; the throw below covers the case where it returns.
        m_Reader.ParserError(0, 0, 0, Textura::StringT<char16_t>()); // takes the pending information
        throw StopParse();
    }
    // Tested after HandleException, because that call may be what set the flag: an abort exception
    // is turned into a stop of the parser here.
    if (m_Reader.m_bAborted)
        m_Reader.m_pSAXReader->Abort();
    return false;
}

bool XMLReaderBase::Events::Failed(const std::exception& error)
{
    // A standard exception has only its text, so it is wrapped with zeros and an empty string and
    // then takes the same path as the others.
    return Failed(InfoPtr(new Lexmoor::ReaderExceptionInfo(0, 0, error.what(), Textura::StringT<char>())));
}

// ---- XMLReaderBase ---------------------------------------------------------------------------

XMLReaderBase::XMLReaderBase() : XMLReaderBase(static_cast<Events*>(nullptr)) {}

// Members are initialised in the order of their declaration, not of this list, so m_pEvents has to
// be declared before m_pHandler and m_pSAXReader, and m_pHandler before m_pByteEvents. A null
// argument selects the default Events. m_pByteEvents stays null when the handler does not
// implement Utf8Events.
XMLReaderBase::XMLReaderBase(Events* events)
    : m_pEvents(events ? events : new Events(*this)), m_pHandler(m_pEvents.get()),
      m_pByteEvents(dynamic_cast<platform::xml::Utf8Events*>(m_pHandler)),
      m_pSAXReader(new platform::xml::SaxReader(*m_pEvents))
{}

XMLReaderBase::~XMLReaderBase() = default;

bool XMLReaderBase::ReadFromURL(const XMLView& url)
{
    // For a file, the size counts the UTF-16 units of the name, not bytes, and the encoding has no
    // effect on the parse: ParseFile is given just the name.
    return Read(Source::File, url.c_str(), static_cast<std::size_t>(url.Length()), XMLUTF16);
}

bool XMLReaderBase::ValidateFromURL(const XMLView& url, const XMLView& schemaLocation,
                                    const XMLView& namespaceURI)
{
    platform::xml::SchemaCache schemas;
    schemas.Add(Plain(namespaceURI), Plain(schemaLocation));
    m_pSAXReader->SetSchemas(schemas);
    // Validation errors are to be reported one by one instead of ending the parse at the first.
    // The flag is not put back here, so it also holds for later reads until it is set again.
    m_bThrowErrors = false;
    return ReadFromURL(url);
}

bool XMLReaderBase::ReadFromString(const XMLView& text)
{
    SetFileName(Textura::StringT<char16_t>());
    // Read takes the size in bytes and halves it again for the parser: 10 units are passed as 20
    // bytes and parsed as 10 units.
    return Read(Source::Text, text.c_str(), static_cast<std::size_t>(text.Length()) * 2, XMLUTF16);
}

bool XMLReaderBase::ReadFromBSTR(BSTR text)
{
    // SysStringLen gives 0 for a null BSTR, so null is read as an empty text.
    return ReadFromString(XMLView(text ? text : u"", static_cast<int>(SysStringLen(text))));
}

int XMLReaderBase::CalcEndLineCountInBSTR(BSTR text)
{
    return CalcEndLineCount(text ? text : u"", static_cast<int>(SysStringLen(text)) * 2, XMLUTF16);
}

bool XMLReaderBase::ReadFromString(const Textura::LightStringT<char>& text)
{
    return ReadFromByteArray(text.c_str(), text.Length(), XMLUTF8);
}

bool XMLReaderBase::ReadFromByteArray(const void* data, int byteCount)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Chooses UTF-16 for an even count that starts with FF FE, or with a non-zero byte followed by
    // zero: 3C 00 is "<" in UTF-16LE, while 3C 72 is "<r" in UTF-8. The count is tested first, so
    // the null pointer passed for an empty array is not read.
    const bool wide = byteCount >= 2 && byteCount % 2 == 0 &&
                      ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] != 0 && bytes[1] == 0));
    return ReadFromByteArray(data, byteCount, wide ? XMLUTF16 : XMLUTF8);
}

bool XMLReaderBase::ReadFromByteArray(const void* data, int byteCount, XMLEncoding encoding)
{
    SetFileName(Textura::StringT<char16_t>());
    // A negative count becomes 0; cast directly to std::size_t it would turn into a huge size.
    return Read(Source::Bytes, data, static_cast<std::size_t>(std::max(byteCount, 0)), encoding);
}

bool XMLReaderBase::ReadFromByteArray(const vosk::ArrayT<unsigned char>& bytes)
{
    return ReadFromByteArray(bytes.Count() ? &bytes[0] : nullptr, bytes.Count());
}

bool XMLReaderBase::ReadFromByteArray(const vosk::ArrayT<unsigned char>& bytes, XMLEncoding encoding)
{
    return ReadFromByteArray(bytes.Count() ? &bytes[0] : nullptr, bytes.Count(), encoding);
}

// The one path behind the read methods. Returns true for a parse without errors and for an aborted
// one. The file check comes before ResetErrorInfo and DoBegin, so an exception there needs no
// DoEnd and leaves the results of the previous read in place.
bool XMLReaderBase::Read(Source source, const void* data, std::size_t size, XMLEncoding encoding)
{
    const auto* units = static_cast<const char16_t*>(data);
    const auto* bytes = static_cast<const char*>(data);
    Textura::StringT<char16_t> url;
    if (source == Source::File) {
        url = Textura::StringT<char16_t>(XMLView(units, static_cast<int>(size)));
        // A missing or unreadable file is raised here, before any event.
        Streams::FileReadStream::Create(url, Streams::amRead, Streams::crOpenExisting, Streams::smShareRead,
                                        true);
        SetFileName(url);
    }
    ResetErrorInfo();
    DoBegin();
    bool failed = false;
    try {
        // Counting takes a full pass over the input, so it is done only when someone listens to
        // the progress; otherwise the total is 0.
        if (OnProgress.IsEmpty())
            m_nEndLineCount = 0;
        else if (source == Source::File)
            CalcEndLineCountInFile(url);
        else
            CalcEndLineCount(data, static_cast<int>(size), encoding);
        try {
            platform::xml::ParseResult result;
            if (source == Source::File)
                result = m_pSAXReader->ParseFile(Plain(url));
            else if (source == Source::Text)
                result = m_pSAXReader->ParseText(std::u16string_view(units, size / 2));
            else
                result =
                    m_pSAXReader->ParseMemory(std::string_view(bytes, size),
                                              encoding == XMLUTF16 ? platform::xml::InputEncoding::Utf16LE
                                                                   : platform::xml::InputEncoding::Utf8);
            // A parse that ran to its end but met errors counts as failed too. A status other than
            // Failed and Ok does not count as a failure. A HandlerException is a failure that
            // stays inside Read, while other exceptions go to the outer catch.
            failed = result.status == platform::xml::ParseStatus::Failed ||
                     (result.status == platform::xml::ParseStatus::Ok && result.HasErrors());
        } catch (const platform::xml::HandlerException&) {
            failed = true;
        }
        // Keeps what HandleResult names as the source of the errors: the file name, or the whole
        // text that was parsed. Bytes in UTF-8 are decoded first, 65001 being the UTF-8 code page.
        if (failed && !m_bAborted) {
            if (source == Source::File)
                m_strErrorSource = url;
            else if (source == Source::Text || encoding == XMLUTF16)
                m_strErrorSource = Textura::StringT<char16_t>(XMLView(units, static_cast<int>(size / 2)));
            else
                m_strErrorSource = Wide(platform::Decode(65001, std::string_view(bytes, size)));
        }
        // In throwing mode the parse only collected its errors, so they are reported now; in the
        // other mode ParserError has already done so. The call stays inside the outer try, so that
        // an exception from DoError still passes through DoProgress and DoEnd.
        if (failed && m_bThrowErrors)
            HandleResult();
    } catch (...) {
        DoProgress(m_nEndLineCount, 0, m_nEndLineCount);
        DoEnd();
        throw;
    }
    DoProgress(m_nEndLineCount, 0, m_nEndLineCount);
    DoEnd();
    return !failed || m_bAborted;
}

void XMLReaderBase::DoEndElementWithText(const XMLView& text, const XMLView& namespaceURI,
                                         const XMLView& localName, const XMLView& qName)
{
    DoCharacters(text);
    // The text handler may have aborted the read, and then the end of the element must not be
    // delivered any more.
    if (!m_bAborted)
        DoEndElement(namespaceURI, localName, qName);
}

void XMLReaderBase::Collect(const InfoPtr& info)
{
    if (m_bCollectErrors)
        m_Errors.Add(info);
}

void XMLReaderBase::ParserError(int code, int line, int column, const Textura::StringT<char16_t>& message)
{
    if (m_bAborted)
        return;
    // An exception held back by HandleException takes precedence over the parser's own message. It
    // is cleared at once, so that a later error does not report it again.
    InfoPtr info = m_pPendingException;
    m_pPendingException = InfoPtr();
    if (!info)
        info = InfoPtr(new XMLExceptionInfo(code, line, column, Narrow(message)));
    // Must come before the throw: StopParse carries nothing, and HandleResult finds the error in
    // m_Errors.
    Collect(info);
    if (m_bThrowErrors)
        throw StopParse();
    // Goes from the richest information to the poorest: XMLExceptionInfo gives code, line and
    // position, a coded one gives its code, and the rest only a message.
    if (const auto* parsed = dynamic_cast<const XMLExceptionInfo*>(info.Get()))
        DoError(parsed->GetErrorCode(), parsed->GetLine(), parsed->GetPos(), MessageOf(info),
                u"SAXErrorHandlerImpl::Error_", true);
    else if (const auto* coded = WithCode(info))
        DoError(coded->GetErrorCode(), 0, 0, MessageOf(info), u"SAXErrorHandlerImpl::Error_", true);
    else
        DoError(0, 0, MessageOf(info), u"SAXErrorHandlerImpl::Error_", true);
}

// Returns true when the exception has been dealt with, by an abort or by a report, and false when
// the parse has to end. In the false case the information waits in m_pPendingException, now with
// the reader's position, for ParserError to take.
bool XMLReaderBase::HandleException(const InfoPtr& info)
{
    if (info->IsAbortException()) {
        m_bAborted = true;
        return true;
    }
    int line = GetLine();
    int column = GetColumn();
    if (m_bThrowErrors) {
        m_pPendingException = InfoPtr(new XMLExceptionInfo(line, column, Narrow(MessageOf(info))));
        return false;
    }
    if (const auto* parsed = dynamic_cast<const XMLExceptionInfo*>(info.Get())) {
        line = parsed->GetLine() != 0 ? parsed->GetLine() : line;
        column = parsed->GetPos() != 0 ? parsed->GetPos() : column;
    }
    if (const auto* coded = WithCode(info))
        DoError(coded->GetErrorCode(), line, column, MessageOf(info), u"XMLReaderBase::HandleException",
                true);
    else
        DoError(line, column, MessageOf(info), u"XMLReaderBase::HandleException", true);
    Collect(info);
    return true;
}

void XMLReaderBase::HandleResult()
{
    // A deliberate stop has nothing to report, even if errors were collected before it.
    if (m_bAborted)
        return;
    for (int i = 0; i < m_Errors.Count(); ++i) {
        const InfoPtr info = m_Errors[i];
        if (const auto* parsed = dynamic_cast<const XMLExceptionInfo*>(info.Get()))
            DoError(parsed->GetErrorCode(), parsed->GetLine(), parsed->GetPos(), MessageOf(info),
                    m_strErrorSource, false);
        else if (const auto* coded = WithCode(info))
            DoError(coded->GetErrorCode(), -1, -1, MessageOf(info), m_strErrorSource, false);
        else
            DoError(MessageOf(info), m_strErrorSource, false);
    }
}

void XMLReaderBase::GetErrorMessages(vosk::ArrayT<Textura::StringT<char16_t>>& messages) const
{
    // The list is replaced, not extended. Its source, m_Errors, is emptied when the next read
    // begins, so the messages have to be fetched before that.
    messages.RemoveAll();
    for (int i = 0; i < m_Errors.Count(); ++i)
        messages.Add(MessageOf(m_Errors[i]));
}

void XMLReaderBase::HandleAbort()
{
    // Only sets the flag. ParserError and HandleResult then stay silent, and Read returns true.
    m_bAborted = true;
}

// The constants of the reader repeat the values of TextDelivery, so that one can be cast to the
// other; renumbering either side stops the build here.
static_assert(static_cast<int>(platform::xml::TextDelivery::All) == XMLReaderBase::kAllText &&
              static_cast<int>(platform::xml::TextDelivery::NoBlanks) == XMLReaderBase::kNoBlankText &&
              static_cast<int>(platform::xml::TextDelivery::None) == XMLReaderBase::kNoText &&
              static_cast<int>(platform::xml::TextDelivery::AllJoined) == XMLReaderBase::kAllTextJoined &&
              static_cast<int>(platform::xml::TextDelivery::AllJoinedWithEnd) ==
                  XMLReaderBase::kAllTextJoinedWithEnd);

void XMLReaderBase::ResetErrorInfo()
{
    // A flag left over from an aborted read would silence ParserError and make a failed parse
    // return true.
    m_bAborted = false;
    m_strErrorSource = Textura::StringT<char16_t>();
    m_pPendingException = InfoPtr();
    m_Errors.RemoveAll();
}

void XMLReaderBase::_Error(const Textura::StringT<char16_t>& message)
{
    DoError(GetLine(), GetColumn(), message, Textura::StringT<char16_t>(), false);
}

void XMLReaderBase::_Warning(const Textura::StringT<char16_t>& message)
{
    DoWarning(GetLine(), GetColumn(), message);
}

int XMLReaderBase::GetLine() const
{
    return m_nRunLine >= 0 ? m_nRunLine : m_pSAXReader->Line();
}

int XMLReaderBase::GetColumn() const
{
    // Tests m_nRunLine, not m_nRunColumn, so that line and column come from the same place: both
    // from the run, or, while m_nRunLine is negative, both from the parser.
    return m_nRunLine >= 0 ? m_nRunColumn : m_pSAXReader->Column();
}

int XMLReaderBase::CalcEndLineCount(const void* data, int byteCount, XMLEncoding encoding)
{
    if (encoding == XMLUTF16) {
        const auto* units = static_cast<const char16_t*>(data);
        // Counts line feeds, not lines: "a\nb" gives 1, and a CR LF pair counts once. An odd last
        // byte is left out by the division, so 7 bytes are 3 units.
        m_nEndLineCount = static_cast<int>(std::count(units, units + byteCount / 2, u'\n'));
    } else {
        m_nEndLineCount = static_cast<int>(CountLineFeedBytes(
            static_cast<const char*>(data), static_cast<std::size_t>(byteCount > 0 ? byteCount : 0)));
    }
    return m_nEndLineCount;
}

// The file is counted in pieces as it is read: a file that begins with the UTF-16
// byte order mark counts its line feed units (whole ones only), any other its line
// feed bytes.
int XMLReaderBase::CalcEndLineCountInFile(const XMLView& fileName)
{
    // If the file cannot be opened, the loop does not run and the count is 0.
    std::ifstream file(platform::Encode(65001, Plain(fileName)), std::ios::binary);
    constexpr std::size_t kPiece = std::size_t(1) << 16; // even, so no unit is split
    const std::unique_ptr<char[]> piece(new char[kPiece]);
    bool first = true;
    bool wide = false;
    std::size_t count = 0;
    while (file) {
        file.read(piece.get(), static_cast<std::streamsize>(kPiece));
        // The last read usually comes up short and sets the stream's fail state, but its bytes
        // still count: 70000 bytes arrive as 65536 and 4464, and then the loop ends.
        const std::size_t got = static_cast<std::size_t>(file.gcount());
        if (got == 0)
            break;
        // The mark can stand only at the start of the file, so the first piece decides for the
        // later ones.
        if (first) {
            wide = got >= 2 && static_cast<unsigned char>(piece[0]) == 0xFF &&
                   static_cast<unsigned char>(piece[1]) == 0xFE;
            first = false;
        }
        if (wide) {
            for (std::size_t i = 0; i + 1 < got; i += 2) {
                // The low byte comes first. Stepping by whole units keeps a 0A in the high byte,
                // as in U+0A41, from being taken for a line feed.
                if (piece[i] == '\n' && piece[i + 1] == 0)
                    ++count;
            }
        } else {
            count += CountLineFeedBytes(piece.get(), got);
        }
    }
    m_nEndLineCount = static_cast<int>(count);
    return m_nEndLineCount;
}

} // namespace Markwell
