// The compiled-in Windows locale data of the German and English locales.
#pragma once

#include "platform/locale.h"

#include <span>

namespace platform::detail {

struct TableItem
{
    LCTYPE item;
    const char16_t* value;
};

struct TableMonthAlternative
{
    int month;
    const char16_t* text;
};

// One locale of the table. A record lists only what differs from its base; the
// lookups walk the chain.
struct TableLocale
{
    LANGID langId;
    const char* icuLocale;   // ICU's name of the locale ("de_DE")
    const TableLocale* base; // nullptr for the language's main record
    std::span<const TableItem> items;
    // LOCALE_SLANGUAGE and LOCALE_SCOUNTRY depend on the user's language: English
    // texts for an English-speaking user, German ones for a German-speaking one.
    const char16_t* languageEnglish = nullptr;
    const char16_t* languageGerman = nullptr;
    const char16_t* countryEnglish = nullptr;
    const char16_t* countryGerman = nullptr;
    const char16_t* era = nullptr;                              // the "g"/"gg" picture; nullptr: the base's
    std::span<const TableMonthAlternative> monthAlternatives{}; // empty: the base's
};

// The record of the LCID's language id (sort id ignored), or nullptr.
const TableLocale* FindTableLocale(LCID lcid);

// The item's value from the record or its bases, or nullptr when the table does not
// hold it.
const char16_t* FindTableItem(const TableLocale& locale, LCTYPE item);

const char16_t* TableEra(const TableLocale& locale);
std::span<const TableMonthAlternative> TableMonthAlternatives(const TableLocale& locale);

} // namespace platform::detail
