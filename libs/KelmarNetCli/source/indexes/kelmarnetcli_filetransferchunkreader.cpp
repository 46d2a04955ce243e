#include <kelmarnetcli_filetransferchunkreader.h>

#include <Faulter_Exceptions.h>
#include <ZEPT_TextUtils.h>

#include <cstring>
#include <string_view>

namespace KelmarNetCli {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr std::string_view kRootOpen = "<DynamicRequestResults>";
constexpr std::string_view kRootClose = "</DynamicRequestResults>";
constexpr std::string_view kChunkStart = "<Property Name=\"ReadBytes\" Type=\"String\" Value=\"";
constexpr std::string_view kFlagStart = "<Property Name=\"EndOfFile\" Type=\"Bool\" Value=\"";
constexpr std::string_view kPropertyEnd = "\"/>";
constexpr std::string_view kCarriageReturn = "&#13;";
constexpr std::string_view kLineFeed = "&#10;";
constexpr std::string_view kLineEnd = "&#13;&#10;";
// The longest chunk value taken, in bytes with its references, well below the
// 10,000,000 characters of an attribute value that the general reader's parser takes
// at most: a longer one is left to it (a server chunk's is about 2.1 MB).
constexpr std::ptrdiff_t kLongestValue = 8'000'000;

// Moves p past `text` when the bytes at p are it.
bool Take(const char*& p, const char* end, std::string_view text)
{
    if (static_cast<std::size_t>(end - p) < text.size() || std::memcmp(p, text.data(), text.size()) != 0)
        return false;
    p += text.size();
    return true;
}

void SkipSpace(const char*& p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
}

} // namespace

bool FileTransferChunkReader::ReadResultsBody(const Textura::LightStringT<char>& body)
{
    const char* p = body.c_str();
    const char* const end = p + body.Length();
    if (!p)
        return false;
    Take(p, end, kDeclaration);
    SkipSpace(p, end);
    if (!Take(p, end, kRootOpen))
        return false;
    bool chunkRead = false, flagRead = false;
    for (int n = 0; n < 2; ++n) {
        SkipSpace(p, end);
        if (!ReadProperty_(p, end, chunkRead, flagRead))
            return false;
    }
    SkipSpace(p, end);
    if (!Take(p, end, kRootClose))
        return false;
    SkipSpace(p, end);
    return p == end;
}

// One of the two properties, the first of its name.
bool FileTransferChunkReader::ReadProperty_(const char*& p, const char* end, bool& chunkRead, bool& flagRead)
{
    if (!chunkRead && Take(p, end, kChunkStart)) {
        const char* const valueEnd = ReadDigits_(p, end);
        if (!valueEnd)
            return false;
        p = valueEnd;
        chunkRead = true;
        return Take(p, end, kPropertyEnd);
    }
    if (!flagRead && Take(p, end, kFlagStart)) {
        if (Take(p, end, "True") || Take(p, end, "true"))
            m_bEndOfFile = true;
        else if (Take(p, end, "False") || Take(p, end, "false"))
            m_bEndOfFile = false;
        else
            return false;
        flagRead = true;
        return Take(p, end, kPropertyEnd);
    }
    return false;
}

// The digits from p to the value's closing quote decoded into m_Bytes, line by line
// without the references of their line ends; the quote, or null for a value not of the
// plain form. Each line must hold whole pairs: the general reader reads a line end
// inside a pair as an error, which joining the lines would hide.
//
// The lines of a chunk are as long as one another but the last: a line is taken to
// end where the one before it ended, when a reference stands there. A reference
// inside it after all meets the decoding, which refuses its "&".
//
// The quote is not looked for ahead: a pass over the whole value cost a tenth of the
// decoding and no longer speeds it up. The lines are taken up to the body's end
// until one of them fails, which the value's last line always does (its quote is no
// digit); a quote in that line is then the value's end, and the line is taken again
// up to it, as it would have been with the end known. Every byte before that line
// was a digit or a reference, so none was a quote, and the lines before it are the
// ones the known end gives.
const char* FileTransferChunkReader::ReadDigits_(const char* p, const char* end)
{
    const char* limit = end; // the value's end once known, the body's until then
    bool bounded = false;
    if (end - p > kLongestValue) {
        // A body this long: the value's length is checked before any room is made.
        const void* const quote = std::memchr(p, '"', static_cast<std::size_t>(end - p));
        if (!quote || static_cast<const char*>(quote) - p > kLongestValue)
            return nullptr;
        limit = static_cast<const char*>(quote);
        bounded = true;
    }
    // Room for every character a digit; cut to the bytes decoded.
    m_Bytes.SetCountForOverwrite(static_cast<int>((limit - p) / 2));
    unsigned char* const out = m_Bytes.GetData();
    // The line's bytes as digits, appended at `written`; false for any other.
    const auto decode = [out](const char* from, std::ptrdiff_t n, int& written) {
        if (n % 2 != 0)
            return false;
        if (n == 0)
            return true;
        // Every character a digit: the decoding skips a space between pairs, which
        // might join two lines' halves of a pair.
        try {
            const int count = ZEPT::DecodeHexAsciiInto(from, static_cast<int>(n), out + written);
            if (count * 2 != n)
                return false;
            written += count;
            return true;
        } catch (const Faulter::InformativeException&) {
            return false; // a character that is no digit: the general reader names it
        }
    };
    int written = 0;
    std::ptrdiff_t line = 0; // the length of the line before
    for (;;) {
        const char* lineEnd = p + line;
        if (line == 0 || limit - p <= line || *lineEnd != '&') {
            const void* const amp = std::memchr(p, '&', static_cast<std::size_t>(limit - p));
            lineEnd = amp ? static_cast<const char*>(amp) : limit;
        }
        if (!decode(p, lineEnd - p, written)) {
            if (bounded)
                return nullptr;
            const void* const quote = std::memchr(p, '"', static_cast<std::size_t>(lineEnd - p));
            if (!quote)
                return nullptr;
            limit = static_cast<const char*>(quote);
            bounded = true;
            continue; // the same line, now with the value's end known
        }
        line = lineEnd - p;
        p = lineEnd;
        if (p == limit)
            break;
        // The references that end the line, one at least; the server's pair of them,
        // with digits after it, is one compare.
        if (limit - p > static_cast<std::ptrdiff_t>(kLineEnd.size()) &&
            std::memcmp(p, kLineEnd.data(), kLineEnd.size()) == 0 && p[kLineEnd.size()] != '&') {
            p += kLineEnd.size();
            continue;
        }
        if (!Take(p, limit, kCarriageReturn) && !Take(p, limit, kLineFeed))
            return nullptr;
        while (Take(p, limit, kCarriageReturn) || Take(p, limit, kLineFeed)) {
        }
    }
    if (!bounded)
        return nullptr; // no quote ends the value
    m_Bytes.SetCountForOverwrite(written);
    return limit;
}

} // namespace KelmarNetCli
