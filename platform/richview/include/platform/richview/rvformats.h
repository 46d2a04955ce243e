// The formats the kit reads and writes, and the events through which a program takes
// part in reading and writing hyperlinks.
#pragma once

#include "platform/richview/rvitem.h"

#include "platform/vcl/classes.h"

namespace RichView {

struct TRVDocumentData;

enum class TRVLoadFormat
{
    rvlfText,
    rvlfHTML,
    rvlfRTF,
    rvlfRVF,
    rvlfURL,
    rvlfOther
};
using enum TRVLoadFormat;

enum class TRVSaveFormat
{
    rvsfText,
    rvsfHTML,
    rvsfRTF,
    rvsfRVF
};
using enum TRVSaveFormat;

// HTML saving options; their order is part of the interface (callers pass bits).
enum class TRVSaveOption
{
    rvsoOverrideImages,
    rvsoFirstOnly,  // what comes before the body content
    rvsoMiddleOnly, // the body content alone
    rvsoLastOnly,   // what comes after it
    rvsoDefault0Style,
    rvsoNoHypertextImageBorders,
    rvsoImageSizes,
    rvsoForceNonTextCSS,
    rvsoUseCheckpointsNames,
    rvsoMarkersAsText,
    rvsoInlineCSS,
    rvsoNoDefCSSStyle,
    rvsoUseItemImageFileNames,
    rvsoXHTML,
    rvsoUTF8,
    rvsoUTF8Strict
};
using enum TRVSaveOption;
using TRVSaveOptions = Vcl::Set<TRVSaveOption>;

// Raised once per hyperlink read. StyleNo (the jump style the reader chose), ItemTag
// (a StrNew copy of the target with rvoTagsArePChars, else 0) and ItemName may be
// changed: a replaced owned tag is freed by the kit, and what the handler leaves is
// given to every item of the link.
using TRVReadHyperlinkEvent =
    Vcl::TEvent<void(Vcl::TObject* Sender, const Vcl::AnsiString& Target, const Vcl::AnsiString& Extras,
                     TRVLoadFormat DocFormat, int& StyleNo, TRVTag& ItemTag, Vcl::AnsiString& ItemName)>;
// Raised once per hyperlink written; Target starts as the item's tag text, Extras
// empty (written after the quoted target).
using TRVWriteHyperlinkEvent =
    Vcl::TEvent<void(Vcl::TObject* Sender, int id, TRVDocumentData* RVData, int ItemNo,
                     TRVSaveFormat SaveFormat, Vcl::AnsiString& Target, Vcl::AnsiString& Extras)>;

} // namespace RichView
