#include "ZEPT_TextUtils.h"

#include <Faulter_Errors.h>
#include <Streams_Errors.h>
#include <Streams_TextReading.h>
#include <Textura_Functions.h>

#include <algorithm>
#include <array>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ZEPT {

namespace {

constexpr int kHexBytesPerLine = 70;

constexpr int HexDigitValue(char16_t c)
{
    const int value = Textura::DigitValue(c);
    return value < 16 ? value : -1;
}

// The values of the ASCII hexadecimal digits, -1 for every other character.
constexpr auto kHexDigits = [] {
    std::array<signed char, 128> digits{};
    for (unsigned c = 0; c < digits.size(); ++c)
        digits[c] = static_cast<signed char>(HexDigitValue(static_cast<char16_t>(c)));
    return digits;
}();

// The digits and letters that the blocks below read as the table does.
static_assert(kHexDigits['0'] == 0 && kHexDigits['9'] == 9 && kHexDigits['A'] == 10 &&
              kHexDigits['F'] == 15 && kHexDigits['a'] == 10 && kHexDigits['f'] == 15);

// A character's code: a UTF-16 unit, or an ASCII byte.
inline unsigned Code(char16_t c)
{
    return c;
}
inline unsigned Code(char c)
{
    return static_cast<unsigned char>(c);
}

// The sixteen characters at p as bytes: UTF-16 units beyond 0xFF become 0xFF or 0,
// neither of them a digit.
#if defined(__SSE2__)
inline __m128i HexBlock(const char16_t* p)
{
    return _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)));
}
inline __m128i HexBlock(const char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#endif

// Decodes the leading blocks of sixteen ASCII hexadecimal digits of the n characters
// (UTF-16 units or ASCII bytes) at p into out, eight bytes a block; returns the
// characters taken, a multiple of sixteen. A block holding anything else (a space, a
// bad character, one beyond ASCII) is left to the digit pairs.
template <class Unit>
int DecodeHexBlocks(const Unit* p, int n, unsigned char* out)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; n - i >= 16; i += 16, out += 8) {
        // Every byte is tested in full (a unit beyond 0xFF arrives as 0xFF or 0): d is below 10
        // for a digit alone and l below 6 for a letter alone, both taken as unsigned.
        const __m128i units = HexBlock(p + i);
        const __m128i d = _mm_sub_epi8(units, _mm_set1_epi8('0'));
        const __m128i l = _mm_sub_epi8(_mm_or_si128(units, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
        const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
        const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(l, _mm_set1_epi8(5)), l);
        if (_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)) != 0xFFFF)
            break;
        // A digit's l + 10 is at least 0xD9 and a letter's d at least 0x11: the lesser of
        // the two is the value.
        const __m128i values = _mm_min_epu8(d, _mm_add_epi8(l, _mm_set1_epi8(10)));
        // A pair is a 16-bit lane, its first digit the low byte.
        const __m128i high = _mm_slli_epi16(_mm_and_si128(values, _mm_set1_epi16(0x00FF)), 4);
        const __m128i low = _mm_srli_epi16(values, 8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(_mm_or_si128(high, low), zero));
    }
#endif
    return i;
}

#if defined(__SSE2__)
// The 32 digits of the 16 bytes at p, upper case, high half first, as ASCII bytes: those
// of bytes 0 to 7 in `first`, of bytes 8 to 15 in `second`.
inline void HexDigitsOfBlock(const unsigned char* p, __m128i& first, __m128i& second)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i half = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), half);
    const __m128i low = _mm_and_si128(bytes, half);
    // A half's digit: '0' on it, and the distance from '9' to 'A' on one above 9.
    const auto digits = [](__m128i halves) {
        const __m128i letters =
            _mm_and_si128(_mm_cmpgt_epi8(halves, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '9' - 1));
        return _mm_add_epi8(_mm_add_epi8(halves, _mm_set1_epi8('0')), letters);
    };
    first = digits(_mm_unpacklo_epi8(high, low));
    second = digits(_mm_unpackhi_epi8(high, low));
}

// The 32 digits of the 16 bytes at p as UTF-16 units.
inline void EncodeHexBlock(const unsigned char* p, char16_t* out)
{
    __m128i first, second;
    HexDigitsOfBlock(p, first, second);
    const __m128i zero = _mm_setzero_si128();
    __m128i* const units = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(units, _mm_unpacklo_epi8(first, zero));
    _mm_storeu_si128(units + 1, _mm_unpackhi_epi8(first, zero));
    _mm_storeu_si128(units + 2, _mm_unpacklo_epi8(second, zero));
    _mm_storeu_si128(units + 3, _mm_unpackhi_epi8(second, zero));
}

// The same as ASCII bytes.
inline void EncodeHexBlock(const unsigned char* p, char* out)
{
    __m128i first, second;
    HexDigitsOfBlock(p, first, second);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), second);
}
#endif

// The two digits of every byte value, high half first, as one narrow pair.
constexpr auto kHexPairs = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> pairs{};
    for (unsigned b = 0; b < 256; ++b)
        pairs[b] = {digits[b >> 4], digits[b & 0x0F]};
    return pairs;
}();

// The digits of the n bytes at p at out, as UTF-16 units or ASCII bytes; the end of
// what was written. A run of sixteen bytes or more ends in one block that overlaps the
// one before where it is no multiple of sixteen (a block writes the digits the one
// before wrote again, the same), so that a line of 70 bytes is written in blocks alone.
template <class Unit>
inline Unit* EncodeHexRun(const unsigned char* p, int n, Unit* out)
{
    int i = 0;
#if defined(__SSE2__)
    if (n >= 16) {
        for (; n - i >= 16; i += 16)
            EncodeHexBlock(p + i, out + 2 * i);
        if (i != n)
            EncodeHexBlock(p + n - 16, out + 2 * (n - 16));
        return out + 2 * n;
    }
#endif
    for (; i < n; ++i) {
        out[2 * i] = static_cast<Unit>(kHexPairs[p[i]][0]);
        out[2 * i + 1] = static_cast<Unit>(kHexPairs[p[i]][1]);
    }
    return out + 2 * n;
}

// The text of EncodeHex at out, each line end as the `n` units at lineEnd; the end of
// what was written.
template <class Unit>
Unit* EncodeHexLines(const unsigned char* p, std::size_t count, const Unit* lineEnd, std::size_t n, Unit* out)
{
    const std::size_t lines = count / kHexBytesPerLine;
    for (std::size_t line = 0; line < lines; ++line, p += kHexBytesPerLine) {
        out = EncodeHexRun(p, kHexBytesPerLine, out);
        out = std::copy_n(lineEnd, n, out);
    }
    return EncodeHexRun(p, static_cast<int>(count - lines * kHexBytesPerLine), out);
}

// Calls add(byte) for the run of digit pairs from p[i] on, up to a space, a lone last
// digit or a bad character among the n characters at p; returns where the run ends.
template <class Unit, class Add>
int DecodeHexPairs(const Unit* p, int i, int n, Add& add)
{
    for (; i + 1 < n; i += 2) {
        const unsigned high = Code(p[i]), low = Code(p[i + 1]);
        if ((high | low) >= 0x80)
            break;
        const int h = kHexDigits[high], l = kHexDigits[low];
        if ((h | l) < 0)
            break;
        add(static_cast<unsigned char>(h * 16 + l));
    }
    return i;
}

// Calls add(byte) for each byte of the n characters at p from the one at `start`.
template <class Unit, class Add>
void DecodeHexBytes(const Unit* p, int n, int start, Add add)
{
    int i = start;
    for (;;) {
        // Runs of digit pairs, most texts whole, go through the table; a space, a lone
        // last digit or a bad character ends the run and is met below.
        i = DecodeHexPairs(p, i, n, add);
        while (i < n && Textura::IsSpace(static_cast<char16_t>(Code(p[i]))))
            ++i;
        if (i == n)
            return;
        if (i + 1 == n) // the text stream's read of the missing second digit
            Streams::ErrReadBeyondEndOfStream("MemStreamCore::CheckCanReadBytes",
                                              static_cast<int>(sizeof(char16_t)));
        const int high = HexDigitValue(static_cast<char16_t>(Code(p[i])));
        const int low = HexDigitValue(static_cast<char16_t>(Code(p[i + 1])));
        if (high < 0 || low < 0) {
            const int bad = high < 0 ? i : i + 1;
            Faulter::ThrowException(
                "DecodeHex: the character U+%04X at position %d is not a hexadecimal digit", Code(p[bad]),
                bad);
        }
        add(static_cast<unsigned char>(high * 16 + low));
        i += 2;
    }
}

template <class c>
bool SeparatorAt(const c* p, int i, int n, const c* sep, int sepLength)
{
    if (sepLength > n - i)
        return false;
    for (int k = 0; k < sepLength; ++k)
        if (p[i + k] != sep[k])
            return false;
    return true;
}

// The one splitting algorithm: hands each non-empty piece, as a view into `text`, to
// take(piece), which returns false to end the scan.
template <class c, class Take>
void SplitPieces(const Textura::LightStringT<c>& text, const c* sep, int sepLength, bool bTrim, Take take)
{
    const c* p = text.c_str();
    const int n = text.Length();
    int i = 0;
    const auto skipSpace = [&] {
        if (bTrim)
            while (i < n && Textura::IsSpace(p[i]))
                ++i;
    };
    skipSpace();
    while (i < n) {
        const int start = i;
        int end = n;
        if (sepLength > 0)
            while (i < n && !SeparatorAt(p, i, n, sep, sepLength))
                ++i;
        else
            i = n;
        end = i;
        if (i < n)
            i += sepLength;
        if (bTrim)
            while (end > start && Textura::IsSpace(p[end - 1]))
                --end;
        if (end > start && !take(Textura::LightStringT<c>(p + start, end - start)))
            return;
        skipSpace();
    }
}

template <class c, class Piece>
void SplitToArray(const Textura::LightStringT<c>& text, vosk::ArrayT<Piece>& pieces, const c* sep,
                  int sepLength, bool bTrim)
{
    pieces.Empty();
    SplitPieces(text, sep, sepLength, bTrim, [&](const Textura::LightStringT<c>& piece) {
        pieces.Add(Piece(piece));
        return true;
    });
}

template <class c>
void SplitToInserter(const Textura::LightStringT<c>& text,
                     vosk::InserterT<const Textura::StringT<c>&>& pieces, const c* sep, int sepLength,
                     bool bTrim)
{
    pieces.Empty();
    SplitPieces(text, sep, sepLength, bTrim, [&](const Textura::LightStringT<c>& piece) {
        pieces.Add(Textura::StringT<c>(piece));
        return true;
    });
}

template <class c>
void SplitToInserter(const Textura::LightStringT<c>& text, vosk::InserterT<Textura::LightStringT<c>>& pieces,
                     const c* sep, int sepLength, bool bTrim)
{
    pieces.Empty();
    SplitPieces(text, sep, sepLength, bTrim, [&](const Textura::LightStringT<c>& piece) {
        pieces.Add(piece);
        return true;
    });
}

template <class c>
void SplitInTwo(const Textura::LightStringT<c>& text, Textura::StringT<c>& first, Textura::StringT<c>& second,
                c separator, bool bTrim)
{
    first.Empty();
    second.Empty();
    int count = 0;
    SplitPieces(text, &separator, 1, bTrim, [&](const Textura::LightStringT<c>& piece) {
        if (count == 0)
            first = Textura::StringT<c>(piece);
        else if (count == 1)
            second = Textura::StringT<c>(piece);
        return ++count < 3;
    });
}

template <class c>
void ApplyArg(Textura::StringT<c>& text, int& argumentIndex, const Textura::StringT<c>& argument)
{
    const int n = argumentIndex;
    argumentIndex = n + 1;

    // "%" and the decimal number n + 1.
    c placeholder[16];
    int length = 0;
    char digits[12];
    int count = 0;
    for (unsigned v = static_cast<unsigned>(n) + 1; v != 0 || count == 0; v /= 10)
        digits[count++] = static_cast<char>('0' + v % 10);
    placeholder[length++] = c('%');
    while (count > 0)
        placeholder[length++] = c(digits[--count]);

    const c* p = text.c_str();
    const int size = text.Length();
    Textura::StringT<c> result;
    result.PreAlloc(size);
    int i = 0;
    while (i < size) {
        if (SeparatorAt(p, i, size, placeholder, length) &&
            !(i + length < size && p[i + length] >= c('0') && p[i + length] <= c('9'))) {
            result += argument;
            i += length;
        } else {
            result += p[i++];
        }
    }
    text = result;
}

// The rest of a text from `taken` (a space, a lone last digit or a bad character) into
// the array's room after the taken / 2 bytes decoded, the count then cut to the bytes
// written. Out of line, so that the decoding of whole texts stays small.
template <class Unit>
[[gnu::noinline, gnu::cold]] void DecodeHexRest(const Unit* p, int n, int taken,
                                                vosk::ArrayT<unsigned char>& bytes)
{
    unsigned char* const out = bytes.GetData();
    int written = taken / 2;
    try {
        DecodeHexBytes(p, n, taken, [&](unsigned char b) { out[written++] = b; });
    } catch (...) {
        bytes.SetCountForOverwrite(written);
        throw;
    }
    bytes.SetCountForOverwrite(written);
}

// DecodeHex into an array, of UTF-16 units or ASCII bytes.
template <class Unit>
void DecodeHexInto(const Unit* p, int n, vosk::ArrayT<unsigned char>& bytes)
{
    // Every byte takes two characters: the bytes are written into the room for all of
    // them and the count is cut to those decoded, also when a bad character ends the
    // decoding.
    bytes.SetCountForOverwrite(n / 2);
    if (n == 0)
        return;
    unsigned char* const out = bytes.GetData();
    // The leading run straight into the room, most texts whole, by blocks and then by
    // pairs; the rest the general way.
    const int blocks = DecodeHexBlocks(p, n, out);
    unsigned char* next = out + blocks / 2;
    auto store = [&next](unsigned char b) { *next++ = b; };
    const int taken = DecodeHexPairs(p, blocks, n, store);
    if (taken != n) [[unlikely]] // else the whole text, an even count of digits: n / 2 bytes
        DecodeHexRest(p, n, taken, bytes);
}

} // namespace

void DecodeHex(const Textura::LightStringT<char16_t>& text, vosk::ArrayT<unsigned char>& bytes)
{
    DecodeHexInto(text.c_str(), text.Length(), bytes);
}

void DecodeHexAscii(const Textura::LightStringT<char>& text, vosk::ArrayT<unsigned char>& bytes)
{
    DecodeHexInto(text.c_str(), text.Length(), bytes);
}

void DecodeHex(const Textura::LightStringT<char16_t>& text, Textura::StringT<char>& bytes)
{
    bytes.Empty();
    if (text.IsEmpty())
        return;
    bytes.PreAlloc(text.Length() / 2);
    DecodeHexBytes(text.c_str(), text.Length(), 0, [&](unsigned char b) { bytes += static_cast<char>(b); });
}

void EncodeHex(const vosk::ArrayT<unsigned char>& bytes, Textura::StringT<char16_t>& text)
{
    const int count = bytes.Count();
    // Two digits a byte and the line end after every full line, written in place.
    const long long length = 2LL * count + 2LL * (count / kHexBytesPerLine);
    if (length > std::numeric_limits<int>::max())
        throw std::bad_alloc();
    text.Alloc(static_cast<int>(length));
    if (length == 0)
        return;
    const Textura::LightStringT<char16_t>& lineEnd = Streams::TextLiterals<char16_t>::Crlf();
    EncodeHexLines(bytes.GetData(), static_cast<std::size_t>(count), lineEnd.c_str(),
                   static_cast<std::size_t>(lineEnd.Length()), text.str());
    text.Modified();
}

namespace {

#if defined(__x86_64__)
// The narrow text with AVX2, 32 bytes a block, each half digit looked up by a shuffle.
// Besides being wider, its VEX-encoded instructions do not pay what the SSE2 ones pay
// on processors that keep the upper halves of the vector registers apart while other
// code of the thread has left them in use: measured in a server's request thread, the
// SSE2 form took 440 microseconds a mebibyte, six times its time in a fresh program.
struct HexAvx2
{
    [[gnu::target("avx2")]] static void Block32(const unsigned char* p, char* out)
    {
        const __m256i table =
            _mm256_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F',
                             '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
        const __m256i half = _mm256_set1_epi8(0x0F);
        // Quarters 0 and 2 in the low lane, 1 and 3 in the high one: the interleaving
        // below works within lanes, and so gives bytes 0 to 15, then 16 to 31.
        const __m256i bytes =
            _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), 0xD8);
        const __m256i high = _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), half));
        const __m256i low = _mm256_shuffle_epi8(table, _mm256_and_si256(bytes, half));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_unpacklo_epi8(high, low));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_unpackhi_epi8(high, low));
    }
    [[gnu::target("avx2")]] static void Block16(const unsigned char* p, char* out)
    {
        const __m128i table =
            _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
        const __m128i half = _mm_set1_epi8(0x0F);
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i high = _mm_shuffle_epi8(table, _mm_and_si128(_mm_srli_epi16(bytes, 4), half));
        const __m128i low = _mm_shuffle_epi8(table, _mm_and_si128(bytes, half));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(high, low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi8(high, low));
    }
    // A run as EncodeHexRun writes it: blocks, the last one overlapping where needed.
    [[gnu::target("avx2"), gnu::always_inline]] static inline char* Run(const unsigned char* p, int n,
                                                                        char* out)
    {
        if (n >= 32) {
            int i = 0;
            for (; n - i >= 32; i += 32)
                Block32(p + i, out + 2 * i);
            if (i != n)
                Block32(p + n - 32, out + 2 * (n - 32));
        } else if (n >= 16) {
            Block16(p, out);
            Block16(p + n - 16, out + 2 * (n - 16));
        } else {
            for (int i = 0; i < n; ++i) {
                out[2 * i] = kHexPairs[p[i]][0];
                out[2 * i + 1] = kHexPairs[p[i]][1];
            }
        }
        return out + 2 * n;
    }
    [[gnu::target("avx2")]] static char* Lines(const unsigned char* p, std::size_t count, const char* lineEnd,
                                               std::size_t n, char* out)
    {
        const std::size_t lines = count / kHexBytesPerLine;
        const std::size_t rest = count - lines * kHexBytesPerLine;
        // A line end of at most 16 bytes is one store of 16, not a copy call for each of
        // the thousands of lines of a chunk: the bytes it writes beyond the line end lie
        // where the next line's digits go, which reach that far. The last line end is
        // copied as it stands when fewer digits follow it.
        std::size_t stored = 0;
        __m128i wide = _mm_setzero_si128();
        if (n <= 16 && lines > 0) {
            alignas(16) char bytes[16] = {};
            std::copy_n(lineEnd, n, bytes);
            wide = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
            stored = 2 * rest >= 16 - n ? lines : lines - 1;
        }
        std::size_t line = 0;
        for (; line < stored; ++line, p += kHexBytesPerLine) {
            out = Run(p, kHexBytesPerLine, out);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), wide);
            out += n;
        }
        for (; line < lines; ++line, p += kHexBytesPerLine) {
            out = Run(p, kHexBytesPerLine, out);
            out = std::copy_n(lineEnd, n, out);
        }
        return Run(p, static_cast<int>(rest), out);
    }
};

// Decoding of narrow text with AVX2: DecodeHexBlocks with blocks of 32 digits, each
// pair joined by one multiply-add. The client's decoding of a file chunk (2 MiB of
// digits) took 0.19 ms with the blocks of sixteen.
struct HexDecodeAvx2
{
    // The characters taken from the front of the n at p, a multiple of 32; a block
    // holding anything but a digit is left to the pairs, as DecodeHexBlocks leaves it.
    [[gnu::target("avx2")]] static int Blocks(const char* p, int n, unsigned char* out)
    {
        int i = 0;
        for (; n - i >= 32; i += 32, out += 16) {
            const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
            const __m256i d = _mm256_sub_epi8(units, _mm256_set1_epi8('0'));
            const __m256i l =
                _mm256_sub_epi8(_mm256_or_si256(units, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
            const __m256i isDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(9)), d);
            const __m256i isLetter = _mm256_cmpeq_epi8(_mm256_min_epu8(l, _mm256_set1_epi8(5)), l);
            if (_mm256_movemask_epi8(_mm256_or_si256(isDigit, isLetter)) != -1)
                break;
            const __m256i values = _mm256_min_epu8(d, _mm256_add_epi8(l, _mm256_set1_epi8(10)));
            // Each pair's first digit (the low byte of its 16-bit lane) times 16 plus
            // its second, then the lanes' low bytes in order.
            const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi16(0x0110));
            const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(pairs, pairs), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
        }
        return i;
    }
};

const bool kHexAvx2 = __builtin_cpu_supports("avx2") != 0;
#endif

} // namespace

int DecodeHexAsciiInto(const char* text, int n, unsigned char* out)
{
    int blocks = 0;
#if defined(__x86_64__)
    if (kHexAvx2 && n >= 32) {
        // The same with blocks of 32 digits: a line of 140 is then four blocks and one
        // laid over the last of them.
        blocks = HexDecodeAvx2::Blocks(text, n, out);
        if (blocks == (n & ~31) && n % 32 != 0 && n % 2 == 0 &&
            HexDecodeAvx2::Blocks(text + n - 32, 32, out + (n - 32) / 2) == 32)
            blocks = n;
    } else
#endif
    {
        blocks = DecodeHexBlocks(text, n, out);
        // An even text of sixteen digits or more ends in one block more, laid over the one
        // before: a line of hexadecimal text (140 digits) is then blocks alone. Its first
        // bytes are written twice, alike.
        if (blocks == (n & ~15) && n % 16 != 0 && n >= 16 && n % 2 == 0 &&
            DecodeHexBlocks(text + n - 16, 16, out + (n - 16) / 2) == 16)
            blocks = n;
    }
    unsigned char* next = out + blocks / 2;
    auto store = [&next](unsigned char b) { *next++ = b; };
    const int taken = DecodeHexPairs(text, blocks, n, store);
    if (taken != n) [[unlikely]]
        DecodeHexBytes(text, n, taken, store);
    return static_cast<int>(next - out);
}

std::size_t EncodedHexLength(std::size_t count, std::size_t lineEndLength)
{
    return 2 * count + lineEndLength * (count / kHexBytesPerLine);
}

char* EncodeHexAsciiInto(const unsigned char* bytes, std::size_t count, const char* lineEnd,
                         std::size_t lineEndLength, char* out)
{
#if defined(__x86_64__)
    if (kHexAvx2)
        return HexAvx2::Lines(bytes, count, lineEnd, lineEndLength, out);
#endif
    return EncodeHexLines(bytes, count, lineEnd, lineEndLength, out);
}

#define ZEPT_SPLIT_DEFINITIONS(c)                                                                            \
    void Split(const Textura::LightStringT<c>& text, vosk::ArrayT<Textura::StringT<c>>& pieces, c separator, \
               bool bTrim)                                                                                   \
    {                                                                                                        \
        SplitToArray(text, pieces, &separator, 1, bTrim);                                                    \
    }                                                                                                        \
    void Split(const Textura::LightStringT<c>& text, vosk::ArrayT<Textura::StringT<c>>& pieces,              \
               const Textura::LightStringT<c>& separator, bool bTrim)                                        \
    {                                                                                                        \
        SplitToArray(text, pieces, separator.c_str(), separator.Length(), bTrim);                            \
    }                                                                                                        \
    void Split(const Textura::LightStringT<c>& text, vosk::InserterT<const Textura::StringT<c>&>& pieces,    \
               c separator, bool bTrim)                                                                      \
    {                                                                                                        \
        SplitToInserter(text, pieces, &separator, 1, bTrim);                                                 \
    }                                                                                                        \
    void Split(const Textura::LightStringT<c>& text, vosk::InserterT<const Textura::StringT<c>&>& pieces,    \
               const Textura::LightStringT<c>& separator, bool bTrim)                                        \
    {                                                                                                        \
        SplitToInserter(text, pieces, separator.c_str(), separator.Length(), bTrim);                         \
    }                                                                                                        \
    void Split(const Textura::LightStringT<c>& text, vosk::ArrayT<Textura::LightStringT<c>>& pieces,         \
               c separator, bool bTrim)                                                                      \
    {                                                                                                        \
        SplitToArray(text, pieces, &separator, 1, bTrim);                                                    \
    }                                                                                                        \
    void Split(const Textura::LightStringT<c>& text, vosk::ArrayT<Textura::LightStringT<c>>& pieces,         \
               const Textura::LightStringT<c>& separator, bool bTrim)                                        \
    {                                                                                                        \
        SplitToArray(text, pieces, separator.c_str(), separator.Length(), bTrim);                            \
    }                                                                                                        \
    void Split(const Textura::LightStringT<c>& text, vosk::InserterT<Textura::LightStringT<c>>& pieces,      \
               c separator, bool bTrim)                                                                      \
    {                                                                                                        \
        SplitToInserter(text, pieces, &separator, 1, bTrim);                                                 \
    }                                                                                                        \
    void Split(const Textura::LightStringT<c>& text, vosk::InserterT<Textura::LightStringT<c>>& pieces,      \
               const Textura::LightStringT<c>& separator, bool bTrim)                                        \
    {                                                                                                        \
        SplitToInserter(text, pieces, separator.c_str(), separator.Length(), bTrim);                         \
    }                                                                                                        \
    void Split(const Textura::LightStringT<c>& text, Textura::StringT<c>& first,                             \
               Textura::StringT<c>& second, c separator, bool bTrim)                                         \
    {                                                                                                        \
        SplitInTwo(text, first, second, separator, bTrim);                                                   \
    }

ZEPT_SPLIT_DEFINITIONS(char)
ZEPT_SPLIT_DEFINITIONS(char16_t)
#undef ZEPT_SPLIT_DEFINITIONS

void Format_ApplyArg_(Textura::StringT<char>& text, int& argumentIndex,
                      const Textura::StringT<char>& argument)
{
    ApplyArg(text, argumentIndex, argument);
}

void Format_ApplyArg_(Textura::StringT<char16_t>& text, int& argumentIndex,
                      const Textura::StringT<char16_t>& argument)
{
    ApplyArg(text, argumentIndex, argument);
}

void ErrAtBegin(const char* where)
{
    Faulter::ThrowException("error in %s: could not move beyond beginning of data", where);
}

void ErrAtEnd(const char* where)
{
    Faulter::ThrowException("error in %s: could not move beyond end of data", where);
}

} // namespace ZEPT
