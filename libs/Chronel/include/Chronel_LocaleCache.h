// The locale settings of the text forms, read once per locale and kept: the
// separators, the short date picture and the month names in both widths. The
// user's default locale is resolved first, so a change of it is seen at once.
#pragma once

#include <Textura_String.h>

#include <platform/wintypes.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Chronel {
namespace Private {

template <class C>
struct LocaleTextsT
{
    C sepDate = 0;
    C sepTime = 0;
    Textura::StringT<C> shortDate;
    Textura::StringT<C> longMonths[12];
    Textura::StringT<C> shortMonths[12];
};

// A date or time picture taken apart once, for the display form: literal text and
// fields (a picture letter and its run). `simple` when it holds only numeric
// fields (d dd M MM y yy yyyy; H h m s in runs of one or two) and ASCII text
// outside quotes; other pictures go to the locale layer every time.
struct PicturePiece
{
    char16_t letter; // 0: literal text
    int run;
    std::u16string text;
};

// A simple picture as the steps that write it: a few units of literal text, or a
// field of the broken-down time in its digits.
struct PictureStep
{
    static constexpr std::size_t kUnits = 6;
    enum Kind : std::uint8_t
    {
        text,   // `units`, `count` of them
        digits, // the field, one digit below 10 or two
        padded, // the field in two digits
        year,   // the year in four digits
    };
    enum Field : std::uint8_t
    {
        day,
        month,
        yearOfCentury,
        hour,
        minute,
        second,
    };
    Kind kind = text;
    Field field = day;
    std::uint8_t count = 0;
    char16_t units[kUnits] = {};
};

struct CompiledPicture
{
    bool simple = false;
    // For a simple picture: its steps, and the most units they write (four for
    // each field).
    std::vector<PictureStep> steps;
    std::size_t bound = 0;
};

struct LocaleTexts
{
    LCID locale = 0; // as resolved
    LocaleTextsT<char> narrow;
    LocaleTextsT<char16_t> wide;
    // Where the locale's short date picture puts the day before the year, and
    // before the month (the first "d" against the first "y" or "M", ignoring case).
    bool dayBeforeYear = true;
    bool dayBeforeMonth = true;
    // The short date picture ("dd.MM.yyyy" for 1031) and the time picture read as
    // a 24-hour clock without AM/PM marker.
    CompiledPicture datePicture;
    CompiledPicture timePicture;

    template <class C>
    const auto& For() const
    {
        if constexpr (sizeof(C) == 1)
            return narrow;
        else
            return wide;
    }
};

// The settings of the locale; valid for the life of the process.
const LocaleTexts& GetLocaleTexts(LCID locale);

} // namespace Private
} // namespace Chronel
