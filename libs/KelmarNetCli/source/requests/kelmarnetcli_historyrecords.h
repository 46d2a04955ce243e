// What the readers of the history answers share: a "Blob" element read into a new
// record of the request's history table, an "Info" element into a new info, the root
// with its "Found" flag, and dates in the language of the table's definition set.
//
// A "Blob" takes its attributes in any order and refuses any name it does not list;
// then, in this order: the identifier ("ID", or "DocKey" in the key form), "CrDate",
// "CreatorID", "ChDate", "OwnerID" (absent: the creator, except in the key form where
// it is required), "BlobEncoding", "BlobLength", "Date", "UserID", "UserName" and
// "DocumentStatus" are required and converted; "Title" and "ChangerID" may be absent.
// An empty value counts as absent.
#pragma once

#include <kelmarnetcli_nethistoryblob.h>
#include <kelmarnetcli_nethistoryblobtable.h>
#include <kelmarnetcli_nethistoryinfo.h>

#include <Chronel_DateTime.h>
#include <KelmarDef_Keys.h>
#include <Textura_LightString.h>
#include <Vexbind_COMID.h>
#include <markwell_xmlcontenthandler.h>
#include <markwell_xmltoken.h>
#include <vosk_Arrays.h>

namespace KelmarNetCli::HistoryRecords {

using Text = Textura::LightStringT<char16_t>;

enum class BlobForm
{
    // "ID" names the record; the document key is the request's.
    Identifier,
    // "DocKey" names the document; the identifier is the request's; "OwnerID" required.
    Key,
};

// The record the element describes; `known` is the request's document key (identifier
// form) or identifier (key form) as its text.
Holdwell::AutoPtr<NetHistoryBlob> ReadBlob(const Text& element,
                                           const Markwell::XMLElementAttributes& attributes,
                                           NetHistoryBlobTable& table, BlobForm form, const Text& known);

Holdwell::AutoPtr<NetHistoryInfo>
ReadInfo(const Text& element, const Markwell::XMLElementAttributes& attributes, NetHistoryBlobTable& table);

// The root of a lookup answer: the root's place and its one required boolean "Found".
bool ReadFound(const Text& element, const Markwell::XMLElementAttributes& attributes,
               const vosk::ArrayT<Markwell::XMLToken>& open);

// A date of the table, converted anew in its language for each call; a text it
// refuses raises the invalid-value error for the element and attribute.
Chronel::DateTime ReadDate(const Text& element, const Text& attribute, const Text& text,
                           const NetHistoryBlobTable& table);

} // namespace KelmarNetCli::HistoryRecords
