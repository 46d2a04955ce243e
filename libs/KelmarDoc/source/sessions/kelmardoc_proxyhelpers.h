// What the two kinds of proxies (of stored documents and of templates) share: how a
// property's text compares with a caller's text, and when a pair of keys names a
// block other than the document's root block.
#pragma once

#include <KelmarDef_Keys.h>
#include <Textura_Compare.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <ZEPT_Value.h>

namespace KelmarDoc::Private {

// A property's value as text: an empty value reads as the empty text, one without a
// text form raises the conversion error.
Textura::StringT<char16_t> ProxyValueText(const ZEPT::VariantValue& value);

// -1, 0 or 1: `own` against `text` in the locale's string sort.
int CompareProxyText(const Textura::LightStringT<char16_t>& own, const Textura::LightStringT<char16_t>& text,
                     Textura::LCID locale);
// As CompareProxyText, ignoring case, on at most as many characters of `own` as
// `text` has: 0 when `own` begins with `text`.
int CompareProxyTextPartial(const Textura::LightStringT<char16_t>& own,
                            const Textura::LightStringT<char16_t>& text, Textura::LCID locale);
// False for an empty block key; otherwise whether its number or suffix differs from
// the document key's. The type parts are not compared: the root block's key carries
// the segment's type, the document key the definition's.
bool KeysNameABlock(const KelmarDef::BlockKey& blockKey, const KelmarDef::DocKey& docKey);

} // namespace KelmarDoc::Private
