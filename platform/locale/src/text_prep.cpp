// Flag transformations. Each step maps whole code points; lone surrogates pass
// through unchanged (the collator gives them a weight of their own).
#include "text_prep.h"

#include "platform/chartype.h"
#include "platform/codepage.h"
#include "platform/collate.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

namespace platform::detail {
namespace {

// Either flag asks for the same case folding, so the step runs once even when both are set.
constexpr std::uint32_t kCaseFlags = NORM_IGNORECASE | LINGUISTIC_IGNORECASE;
constexpr std::uint32_t kNonSpaceFlags = NORM_IGNORENONSPACE | LINGUISTIC_IGNOREDIACRITIC;

// Counterpart of ForEachCodePoint: a lone surrogate arrives as a value below 0x10000 and is
// written back as the same single unit.
void AppendCodePoint(std::u16string& out, UChar32 c)
{
    // For example U+1F600 becomes the pair D83D DE00.
    if (c >= 0x10000) {
        out += U16_LEAD(c);
        out += U16_TRAIL(c);
    } else {
        out += static_cast<char16_t>(c);
    }
}

// Calls f(codePoint) for each character of text; a lone surrogate is passed as
// its own unit value.
template <class F>
void ForEachCodePoint(std::u16string_view text, F f)
{
    // No increment in the loop head: U16_NEXT moves i on by one unit, or by two for a surrogate
    // pair.
    for (std::size_t i = 0; i < text.size();) {
        UChar32 c;
        U16_NEXT(text.data(), i, text.size(), c);
        f(c);
    }
}

// Full-width and half-width forms become the characters they stand for.
void NarrowWidth(std::u16string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfkc = unorm2_getNFKCInstance(&status);
    // Without the ICU data the text stays as it was.
    if (U_FAILURE(status))
        return;
    std::u16string out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&](UChar32 c) {
        // Other compatibility forms, such as ligatures, are left alone. U+FF21 is of the wide type
        // and becomes "A"; half-width U+FF76 becomes U+30AB.
        int type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        if (type == U_DT_WIDE || type == U_DT_NARROW) {
            UChar decomposition[8];
            UErrorCode s = U_ZERO_ERROR;
            int32_t n = unorm2_getRawDecomposition(nfkc, c, decomposition, 8, &s);
            // A failed or empty decomposition falls through, so the character is kept instead of
            // lost.
            if (U_SUCCESS(s) && n > 0) {
                out.append(decomposition, decomposition + n);
                return;
            }
        }
        AppendCodePoint(out, c);
    });
    text.swap(out);
}

// Hiragana becomes the katakana of the same sound.
void KatakanaFromHiragana(std::u16string& text)
{
    // The two blocks lie 0x60 apart: U+3042 becomes U+30A2. The iteration marks U+309D and U+309E
    // follow the same distance.
    for (char16_t& c : text)
        if ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E)
            c = static_cast<char16_t>(c + 0x60);
}

// Canonical decomposition without the non-spacing and enclosing marks.
void DropNonSpacing(std::u16string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status))
        return;
    std::u16string decomposed(text.size() + 16, u'\0');
    int32_t n = unorm2_normalize(nfd, text.data(), static_cast<int32_t>(text.size()), decomposed.data(),
                                 static_cast<int32_t>(decomposed.size()), &status);
    // ICU has put the needed length in n. The status must be reset, since ICU functions return at
    // once when given a failure.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        decomposed.assign(static_cast<std::size_t>(n), u'\0');
        n = unorm2_normalize(nfd, text.data(), static_cast<int32_t>(text.size()), decomposed.data(), n,
                             &status);
    }
    if (U_FAILURE(status))
        return;
    decomposed.resize(static_cast<std::size_t>(n));
    std::u16string out;
    out.reserve(decomposed.size());
    ForEachCodePoint(decomposed, [&](UChar32 c) {
        // "é" is now "e" and U+0301, and the mark is dropped. Spacing marks stay, and the result
        // remains decomposed.
        int8_t type = u_charType(c);
        if (type != U_NON_SPACING_MARK && type != U_ENCLOSING_MARK)
            AppendCodePoint(out, c);
    });
    text.swap(out);
}

// Punctuation, symbols and separators (spaces) dropped.
void DropSymbols(std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    ForEachCodePoint(text, [&](UChar32 c) {
        std::uint32_t mask = U_GET_GC_MASK(c);
        // Control characters such as tab are in none of these groups and stay.
        if ((mask & (U_GC_P_MASK | U_GC_S_MASK | U_GC_Z_MASK)) == 0)
            AppendCodePoint(out, c);
    });
    text.swap(out);
}

} // namespace

// Breaks the build when TransformFlags lets through a flag that has no step below, or loses one
// that has.
static_assert(TransformFlags(~0u) ==
              (kCaseFlags | kNonSpaceFlags | NORM_IGNORESYMBOLS | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH));

// The result points into text or into buffer, so both must outlive it and stay unchanged while it
// is used.
std::u16string_view PrepareText(std::u16string_view text, std::uint32_t flags, std::u16string& buffer)
{
    flags = TransformFlags(flags);
    if (flags == 0)
        return text;
    buffer.assign(text);
    // Width comes first so that the later steps see the ordinary characters.
    if (flags & NORM_IGNOREWIDTH)
        NarrowWidth(buffer);
    if (flags & NORM_IGNOREKANATYPE)
        KatakanaFromHiragana(buffer);
    if (flags & kCaseFlags)
        FoldCaseInPlace(buffer.data(), buffer.size());
    if (flags & kNonSpaceFlags)
        DropNonSpacing(buffer);
    if (flags & NORM_IGNORESYMBOLS)
        DropSymbols(buffer);
    return buffer;
}

} // namespace platform::detail
