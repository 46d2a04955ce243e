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
    if (p != end)
        return false;
    // The digits are decoded once the whole body is known to be of the plain form.
    try {
        ZEPT::DecodeHexAscii(Textura::LightStringT<char>(m_Digits.data(), static_cast<int>(m_Digits.size())),
                             m_Bytes);
    } catch (const Faulter::InformativeException&) {
        return false; // a character that is no digit: the general reader names it
    }
    // A space among the digits is skipped by the decoding, and might join two lines'
    // halves of a pair, which the general reader refuses: every character a digit.
    return static_cast<std::size_t>(m_Bytes.Count()) * 2 == m_Digits.size();
}

// One of the two properties, the first of its name.
bool FileTransferChunkReader::ReadProperty_(const char*& p, const char* end, bool& chunkRead, bool& flagRead)
{
    if (!chunkRead && Take(p, end, kChunkStart)) {
        const void* const quote = std::memchr(p, '"', static_cast<std::size_t>(end - p));
        if (!quote)
            return false;
        const char* const valueEnd = static_cast<const char*>(quote);
        if (!ReadDigits_(p, valueEnd))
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

// The digits between p and end into m_Digits without the references of their line
// ends. Each line must hold whole pairs: the general reader reads a line end inside a
// pair as an error, which gluing the lines together would hide.
bool FileTransferChunkReader::ReadDigits_(const char* p, const char* end)
{
    m_Digits.clear();
    if (end - p > kLongestValue)
        return false;
    m_Digits.reserve(static_cast<std::size_t>(end - p));
    for (;;) {
        const void* const amp = std::memchr(p, '&', static_cast<std::size_t>(end - p));
        const char* const lineEnd = amp ? static_cast<const char*>(amp) : end;
        if ((lineEnd - p) % 2 != 0)
            return false;
        m_Digits.append(p, static_cast<std::size_t>(lineEnd - p));
        p = lineEnd;
        if (p == end)
            return true;
        if (!Take(p, end, kCarriageReturn) && !Take(p, end, kLineFeed))
            return false;
    }
}

} // namespace KelmarNetCli
