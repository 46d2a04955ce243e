/*
 * Converts text between Windows code pages and UTF-16 through two central switches, DecodeText and
 * EncodeText. Both first resolve the aliases 0 to 3, then pick a built-in converter or, for other
 * numbers, iconv. The converters push their output unit by unit into a Sink, which stores what
 * fits and counts everything, so the same call can measure or write. Decode, Encode and ToUtf8
 * build on that: they size a string, by an upper bound or a measuring pass, and then fill it.
 * Shared state is two lazily built tables and a mutex-guarded record of which code pages iconv can
 * open.
 */
#include "platform/codepage.h"

#include "platform/syserror.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

// Bytes 0x80-0x9F of Windows-1252. Windows maps the five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) to the C1 controls of the same value,
// and back; the rest of the code page is Latin-1.
constexpr char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes 0x80-0xFF of code page 850 (the OEM code page of western Europe).
constexpr char16_t k850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// A single-byte code page: its 256 decodings and the reverse map.
class SingleByteTable
{
public:
    explicit SingleByteTable(const std::array<char16_t, 256>& decode)
        : m_decode(decode), m_encode(new Reverse)
    {
        m_encode->fill(0);
        // Zero in the reverse map means "no byte", so byte 0 is left out here and Encode treats
        // U+0000 apart. Counting down lets the lowest byte win if two bytes ever decode to the
        // same character.
        for (int b = 255; b > 0; --b)
            (*m_encode)[m_decode[b]] = static_cast<unsigned char>(b);
    }

    char16_t Decode(unsigned char b) const { return m_decode[b]; }

    // False when the code page has no byte for c.
    bool Encode(char16_t c, char& out) const
    {
        unsigned char b = (*m_encode)[c];
        if (b == 0 && c != 0)
            return false;
        out = static_cast<char>(b);
        return true;
    }

private:
    using Reverse = std::array<unsigned char, 65536>;
    std::array<char16_t, 256> m_decode;
    // Indexed by the whole 16-bit range, so a lookup needs no bounds check. At 64 KB it lives on
    // the heap rather than inside the object.
    std::unique_ptr<Reverse> m_encode;
};

// Starts from the identity mapping and overlays `count` entries from 0x80 on; count may be at most
// 128. With the 32 entries of 1252, bytes 0xA0 to 0xFF keep their own value, which is their
// Latin-1 meaning; 850 replaces the whole upper half.
std::array<char16_t, 256> WithHighHalf(const char16_t* high, int count)
{
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = static_cast<char16_t>(b);
    for (int i = 0; i < count; ++i)
        t[0x80 + i] = high[i];
    return t;
}

const SingleByteTable& Table1252()
{
    // Built on first use, which the language makes thread-safe for a local static, and read-only
    // from then on.
    static const SingleByteTable t(WithHighHalf(k1252High, 32));
    return t;
}

const SingleByteTable& Table850()
{
    static const SingleByteTable t(WithHighHalf(k850High, 128));
    return t;
}

constexpr char16_t kReplacement = 0xFFFD;

// Collects output units up to `room`, counting all of them.
template <class T>
struct Sink
{
    // Never written while room is 0, so it may be null then.
    T* dst;
    std::size_t room;
    std::size_t count = 0;

    // Goes on counting after the room is used up: five units put into a room of 3 store three and
    // leave count at 5. That count is what callers get back as the length of the whole conversion.
    void Put(T c)
    {
        if (count < room)
            dst[count] = c;
        ++count;
    }
};

void DecodeSingleByte(const SingleByteTable& t, const char* src, std::size_t n, Sink<char16_t>& out)
{
    for (std::size_t i = 0; i < n; ++i)
        out.Put(t.Decode(static_cast<unsigned char>(src[i])));
}

void EncodeSingleByte(const SingleByteTable& t, const char16_t* src, std::size_t n, Sink<char>& out,
                      bool& usedDefault)
{
    for (std::size_t i = 0; i < n; ++i) {
        char b;
        char16_t c = src[i];
        // Stepping over the low half here makes a surrogate pair cost one '?' and not two. A lone
        // surrogate goes to the table instead, finds no byte there and also ends as one '?'.
        if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(src[i + 1]))
            ++i; // one character outside the code page: one '?'
        else if (t.Encode(c, b)) {
            out.Put(b);
            continue;
        }
        out.Put('?');
        usedDefault = true;
    }
}

// UTF-8 decoding. An ill-formed sequence gives one U+FFFD per maximal subpart: the
// longest prefix of a well-formed sequence, or a single byte when none starts there.
void DecodeUtf8(const unsigned char* s, std::size_t n, Sink<char16_t>& out)
{
    std::size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        if (b < 0x80) {
            out.Put(b);
            ++i;
            continue;
        }
        int need;
        std::uint32_t cp;
        // Only the second byte can have a narrower range than 0x80 to 0xBF. The limits set below
        // shut out overlong forms (after E0 and F0), surrogates (after ED) and values above
        // U+10FFFF (after F4) before any code point is built, so the result needs no later check.
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F; // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        } else {
            // Continuation bytes without a lead, C0 and C1 (which could only start overlong forms)
            // and F5 to FF begin no well-formed sequence, so each stands for itself.
            out.Put(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            unsigned char lower = k == 0 ? lo : 0x80, upper = k == 0 ? hi : 0xBF;
            if (j >= n || s[j] < lower || s[j] > upper) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[j] & 0x3F);
        }
        if (!ok) {
            out.Put(kReplacement);
            // The breaking byte is not consumed, as it may start a character of its own: E2 82 41
            // gives one U+FFFD and then 'A'. In ED A0 80 the second byte already fails, so the
            // three bytes give three U+FFFD.
            i = j; // resume at the byte that broke the sequence
            continue;
        }
        if (cp >= 0x10000) {
            // Splits a code point beyond 16 bits into a surrogate pair. F0 9F 98 80 gives 0x1F600;
            // less 0x10000 that is 0xF600, whose upper bits 0x3D and lower ten bits 0x200 make
            // D83D DE00.
            cp -= 0x10000;
            out.Put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.Put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.Put(static_cast<char16_t>(cp));
        }
        i = j;
    }
}

// Joins surrogate pairs first, then picks one to four bytes by the size of the code point. U+20AC
// takes three: E0 | 2, 80 | 02 and 80 | 2C, which is E2 82 AC. A lone surrogate has no UTF-8 form
// and is written as U+FFFD (EF BF BD), with usedDefault set.
void EncodeUtf8(const char16_t* s, std::size_t n, Sink<char>& out, bool& usedDefault)
{
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t cp = s[i];
        if (IsHighSurrogate(s[i]) && i + 1 < n && IsLowSurrogate(s[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(s[i]) || IsLowSurrogate(s[i])) {
            cp = kReplacement;
            usedDefault = true;
        }
        if (cp < 0x80) {
            out.Put(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.Put(static_cast<char>(0xC0 | (cp >> 6)));
            out.Put(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.Put(static_cast<char>(0xE0 | (cp >> 12)));
            out.Put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.Put(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.Put(static_cast<char>(0xF0 | (cp >> 18)));
            out.Put(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.Put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.Put(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
}

void DecodeUtf16Bytes(const unsigned char* s, std::size_t n, bool bigEndian, Sink<char16_t>& out)
{
    // Units are passed on as they are, without pairing surrogates. Testing i + 1 < n rather than i
    // < n - 1 keeps n = 0 from wrapping around.
    std::size_t i = 0;
    for (; i + 1 < n; i += 2)
        out.Put(bigEndian ? static_cast<char16_t>((s[i] << 8) | s[i + 1])
                          : static_cast<char16_t>(s[i] | (s[i + 1] << 8)));
    if (i < n)
        out.Put(kReplacement); // an odd byte at the end
}

void EncodeUtf16Bytes(const char16_t* s, std::size_t n, bool bigEndian, Sink<char>& out)
{
    for (std::size_t i = 0; i < n; ++i) {
        char a = static_cast<char>(s[i] & 0xFF), b = static_cast<char>(s[i] >> 8);
        out.Put(bigEndian ? b : a);
        out.Put(bigEndian ? a : b);
    }
}

// iconv names of the code pages that glibc does not know as "CP<number>".
std::string IconvName(std::uint32_t cp)
{
    switch (cp) {
    case 10000:
        return "MACINTOSH";
    case 12000:
        return "UTF-32LE";
    case 12001:
        return "UTF-32BE";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 50220:
        return "ISO-2022-JP";
    case 51932:
        return "EUC-JP";
    case 51949:
        return "EUC-KR";
    case 54936:
        return "GB18030";
    case 65000:
        return "UTF-7";
    default:
        break;
    }
    // The ISO 8859 parts are numbered from 28590 up: 28592 is ISO-8859-2 and 28605 is ISO-8859-15.
    // Part 1 (28591) has its own converter and does not come here.
    if (cp >= 28592 && cp <= 28599)
        return "ISO-8859-" + std::to_string(cp - 28590);
    if (cp == 28603 || cp == 28605)
        return "ISO-8859-" + std::to_string(cp - 28590);
    return "CP" + std::to_string(cp);
}

// Owns one conversion descriptor and closes it with the scope. Opening can fail, so Valid must
// hold before Get is used; copying is barred because two owners would close the same descriptor
// twice.
class Iconv
{
public:
    Iconv(const std::string& to, const std::string& from) : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv()
    {
        if (Valid())
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Finds out by opening a converter once per code page and remembers the answer, failures included.
// The lock is held during the probe too, so two threads cannot probe the same number at once.
bool IconvKnows(std::uint32_t cp)
{
    static std::mutex lock;
    static std::unordered_map<std::uint32_t, bool> known;
    std::lock_guard<std::mutex> guard(lock);
    auto it = known.find(cp);
    if (it != known.end())
        return it->second;
    bool ok = Iconv("UTF-16LE", IconvName(cp)).Valid();
    known.emplace(cp, ok);
    return ok;
}

// Expects a code page that IconvKnows has accepted, since the descriptor is not tested here.
// Converts through a fixed buffer, emptying it after each call whatever the outcome, because iconv
// may have written good output before it stopped at an error.
void DecodeIconv(std::uint32_t cp, const char* src, std::size_t n, Sink<char16_t>& out)
{
    // Naming the byte order keeps iconv from writing a byte order mark, and fixes how the pairs
    // are put together below.
    Iconv cd("UTF-16LE", IconvName(cp));
    char* in = const_cast<char*>(src);
    std::size_t inLeft = n;
    char buf[4096];
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        std::size_t r = iconv(cd.Get(), &in, &inLeft, &o, &oLeft);
        for (char* p = buf; p + 1 < o; p += 2)
            out.Put(static_cast<char16_t>(static_cast<unsigned char>(p[0]) |
                                          (static_cast<unsigned char>(p[1]) << 8)));
        if (r != static_cast<std::size_t>(-1))
            continue;
        // The buffer filled up: it has just been emptied, and iconv has moved `in` past what it
        // converted, so the next round carries on from there.
        if (errno == E2BIG)
            continue;
        out.Put(kReplacement); // EILSEQ: skip the byte; EINVAL: an incomplete sequence ends the input
        if (errno == EINVAL)
            break;
        ++in;
        --inLeft;
    }
}

void EncodeIconv(std::uint32_t cp, const char16_t* src, std::size_t n, Sink<char>& out, bool& usedDefault)
{
    Iconv cd(IconvName(cp), "UTF-16LE");
    // The copy also gives iconv the non-const pointer it asks for without casting away the
    // caller's const.
    std::u16string copy(src, n); // iconv wants the bytes in memory order
    char* in = reinterpret_cast<char*>(copy.data());
    std::size_t inLeft = n * 2;
    char buf[4096];
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        std::size_t r = iconv(cd.Get(), &in, &inLeft, &o, &oLeft);
        for (char* p = buf; p < o; ++p)
            out.Put(*p);
        // Either all input is used up or only the buffer was full; the loop condition tells the
        // two apart.
        if (r != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        out.Put('?');
        usedDefault = true;
        // iconv stops with `in` at the character it could not convert. That is one unit, or two
        // for a surrogate pair, so a character outside the code page becomes a single '?'. A lone
        // high surrogate at the end of the text is skipped the same way and cannot keep the loop
        // going.
        std::size_t skip = 2;
        if (inLeft >= 4) {
            char16_t c = static_cast<char16_t>(static_cast<unsigned char>(in[0]) |
                                               (static_cast<unsigned char>(in[1]) << 8));
            char16_t d = static_cast<char16_t>(static_cast<unsigned char>(in[2]) |
                                               (static_cast<unsigned char>(in[3]) << 8));
            if (IsHighSurrogate(c) && IsLowSurrogate(d))
                skip = 4;
        }
        if (skip > inLeft)
            skip = inLeft;
        in += skip;
        inLeft -= skip;
    }
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    // A null input asks iconv to return to the initial shift state. ISO-2022-JP, for one, must end
    // in ASCII, so text ending in Japanese gets an escape sequence here.
    iconv(cd.Get(), nullptr, nullptr, &o, &oLeft); // the closing shift sequence of stateful encodings
    for (char* p = buf; p < o; ++p)
        out.Put(*p);
}

} // namespace

std::uint32_t ResolveCodePage(std::uint32_t codePage)
{
    switch (codePage) {
    case kCpAcp:
    case kCpThreadAcp:
        return kCp1252;
    case kCpOemCp:
        return kCp850;
    case kCpMacCp:
        return 10000;
    default:
        return codePage;
    }
}

bool IsValidCodePage(std::uint32_t codePage)
{
    // The built-in pages are answered without touching iconv or its lock.
    switch (std::uint32_t cp = ResolveCodePage(codePage)) {
    case kCp1252:
    case kCp850:
    case kCpUtf8:
    case kCpUtf16LE:
    case kCpUtf16BE:
    case kCpAscii:
    case kCpLatin1:
        return true;
    default:
        return cp != 0 && IconvKnows(cp);
    }
}

std::size_t DecodeText(std::uint32_t codePage, const char* src, std::size_t n, char16_t* dst,
                       std::size_t room)
{
    // A null dst forces the room to 0, so such a call only measures. A null src counts as empty
    // text.
    Sink<char16_t> out{dst, dst ? room : 0};
    if (!src)
        n = 0;
    switch (std::uint32_t cp = ResolveCodePage(codePage)) {
    case kCp1252:
        DecodeSingleByte(Table1252(), src, n, out);
        break;
    case kCp850:
        DecodeSingleByte(Table850(), src, n, out);
        break;
    case kCpUtf8:
        DecodeUtf8(reinterpret_cast<const unsigned char*>(src), n, out);
        break;
    case kCpUtf16LE:
    case kCpUtf16BE:
        DecodeUtf16Bytes(reinterpret_cast<const unsigned char*>(src), n, cp == kCpUtf16BE, out);
        break;
    case kCpLatin1:
        for (std::size_t i = 0; i < n; ++i)
            out.Put(static_cast<unsigned char>(src[i]));
        break;
    case kCpAscii:
        for (std::size_t i = 0; i < n; ++i)
            out.Put(static_cast<unsigned char>(src[i]) < 0x80 ? char16_t(src[i]) : kReplacement);
        break;
    default:
        // Checked even for empty text, so an unknown code page is always reported, and before
        // DecodeIconv, which relies on it.
        if (!IsValidCodePage(cp)) {
            SetLastError(err::InvalidParameter);
            return kUnknownCodePage;
        }
        if (n > 0)
            DecodeIconv(cp, src, n, out);
        break;
    }
    return out.count;
}

// Mirrors DecodeText. *usedDefault is written on success only; after kUnknownCodePage it keeps its
// old value. The UTF-16 code pages hold every unit, so they leave it false.
std::size_t EncodeText(std::uint32_t codePage, const char16_t* src, std::size_t n, char* dst,
                       std::size_t room, bool* usedDefault)
{
    Sink<char> out{dst, dst ? room : 0};
    bool defaulted = false;
    if (!src)
        n = 0;
    switch (std::uint32_t cp = ResolveCodePage(codePage)) {
    case kCp1252:
        EncodeSingleByte(Table1252(), src, n, out, defaulted);
        break;
    case kCp850:
        EncodeSingleByte(Table850(), src, n, out, defaulted);
        break;
    case kCpUtf8:
        EncodeUtf8(src, n, out, defaulted);
        break;
    case kCpUtf16LE:
    case kCpUtf16BE:
        EncodeUtf16Bytes(src, n, cp == kCpUtf16BE, out);
        break;
    case kCpLatin1:
    case kCpAscii: {
        // Both pages map their bytes to the units of the same value, so one limit is the whole
        // test: U+00E9 fits Latin-1 as byte E9 but becomes '?' in ASCII.
        char16_t limit = cp == kCpLatin1 ? 0x100 : 0x80;
        for (std::size_t i = 0; i < n; ++i) {
            if (src[i] < limit) {
                out.Put(static_cast<char>(src[i]));
                continue;
            }
            if (IsHighSurrogate(src[i]) && i + 1 < n && IsLowSurrogate(src[i + 1]))
                ++i;
            out.Put('?');
            defaulted = true;
        }
        break;
    }
    default:
        if (!IsValidCodePage(cp)) {
            SetLastError(err::InvalidParameter);
            return kUnknownCodePage;
        }
        // Skipped for empty text, so no closing shift sequence or other iconv output can appear
        // for it.
        if (n > 0)
            EncodeIconv(cp, src, n, out, defaulted);
        break;
    }
    if (usedDefault)
        *usedDefault = defaulted;
    return out.count;
}

std::u16string Decode(std::uint32_t codePage, std::string_view text)
{
    std::u16string out;
    // Every byte decodes to at most one unit, except in UTF-8 where a four-byte
    // sequence gives two units and a shorter one fewer; so n units always suffice
    // for the table code pages.
    std::uint32_t cp = ResolveCodePage(codePage);
    if (cp == kCp1252 || cp == kCp850 || cp == kCpUtf8 || cp == kCpLatin1 || cp == kCpAscii) {
        // One pass is enough: size for the upper bound, then cut to the true count. The UTF-8
        // bytes C3 A9 reserve two units and keep one.
        out.resize(text.size());
        std::size_t n = DecodeText(cp, text.data(), text.size(), out.data(), out.size());
        out.resize(n);
        return out;
    }
    std::size_t n = DecodeText(cp, text.data(), text.size(), nullptr, 0);
    // Must come before the resize: the marker is the largest size_t, and a string of that length
    // would throw.
    if (n == kUnknownCodePage)
        return out;
    out.resize(n);
    DecodeText(cp, text.data(), text.size(), out.data(), n);
    return out;
}

std::string Encode(std::uint32_t codePage, std::u16string_view text, bool* usedDefault)
{
    std::string out;
    std::uint32_t cp = ResolveCodePage(codePage);
    // UTF-8 is missing here although Decode has it: one unit can need three bytes, so the text
    // length is no upper bound and the measuring pass below is used.
    if (cp == kCp1252 || cp == kCp850 || cp == kCpLatin1 || cp == kCpAscii) {
        out.resize(text.size());
        std::size_t n = EncodeText(cp, text.data(), text.size(), out.data(), out.size(), usedDefault);
        out.resize(n);
        return out;
    }
    std::size_t n = EncodeText(cp, text.data(), text.size(), nullptr, 0, usedDefault);
    if (n == kUnknownCodePage)
        return out;
    out.resize(n);
    EncodeText(cp, text.data(), text.size(), out.data(), n, usedDefault);
    return out;
}

char16_t AnsiToWide(unsigned char c)
{
    return Table1252().Decode(c);
}

// Sees one unit at a time, so the halves of a surrogate pair passed in turn give two '?', where
// EncodeText gives one.
char WideToAnsi(char16_t c)
{
    char b;
    return Table1252().Encode(c, b) ? b : '?';
}

std::size_t Utf16Length(const char16_t* s)
{
    if (!s)
        return 0;
    std::size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

// Compares units as unsigned numbers, and a text that is a prefix of the other sorts first. This
// is not code point order: U+1F600 starts with D83D and so sorts before U+FF01.
int Utf16Compare(const char16_t* a, std::size_t n, const char16_t* b, std::size_t m)
{
    std::size_t k = n < m ? n : m;
    for (std::size_t i = 0; i < k; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return n < m ? -1 : (n > m ? 1 : 0);
}

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    // UTF-8 is handled without iconv, so the unknown-code-page marker cannot come back and the
    // count goes straight to resize.
    std::size_t n = EncodeText(kCpUtf8, text.data(), text.size(), nullptr, 0);
    out.resize(n);
    EncodeText(kCpUtf8, text.data(), text.size(), out.data(), n);
    return out;
}

std::u16string FromUtf8(std::string_view text)
{
    return Decode(kCpUtf8, text);
}

} // namespace platform
