// The document reference service: the session's window onto the store's knowledge of
// references. A reference ties a reference key field of a referring document to a
// source document (the document its key value designates); the service finds the
// source, fetches the data the reference copies into the referring block, lists the
// sources of a document, has the store record a document's links and switches the
// store's caching of reference data. Every question is one request to
// "Kelmar/DocumentReferenceService"; keys travel as their texts, flags as booleans:
//
//   | request                        | parameters                               | results read |
//   |--------------------------------|------------------------------------------|----------------------------|
//   | "GetReferenceData"             | "SegmentID", "ReferenceID", "ReferenceKey" | "Result" (property set),
//   | |                                |                                          | "DocKey", "BlockKey" | |
//   "GetReferenceDataSet"          | "DocKey" (the referring document)        | "Result" (property set)    |
//   | "FindReferenceSource"          | "SegmentID", "ReferenceID", "ReferenceKey" | "Result" (bool),
//   "DocKey", | |                                |                                          | "BlockKey" | |
//   "FindReferenceSourceDocuments" | "DocKey"                                 | "Result" (string set)      |
//   | "StoreReferenceLinks"          | "DocKey"                                 | none | |
//   "GetCachingEnabled"            | none                                     | "Result" (bool)            |
//   | "SetCachingEnabled"            | "Value" (bool)                           | none | | "DiscardCache" |
//   none                                     | none                       | | "DiscardCacheForSource" | "Key"
//   | none                       |
//
// Beside the service lives a client-side cache of reference data (reached as the
// service's IDocumentReferenceCache). While the store reports caching on,
// GetReferenceData is answered from it: the first miss of a referring document loads
// the data of all its references with one "GetReferenceDataSet", a reference the set
// did not cover is fetched alone, and both are remembered, also when nothing came
// back. The cache holds at most 5,000 references and remembers at most 500 loaded
// documents, dropping the least recently used; a reference dropped for the bound makes
// its referring document load its set again on its next miss.
//
// The service may be used from several threads at once (the server's request threads
// and its background indexer share a session's services): the cache's tables are
// guarded, and no lock is held while a request runs.
#pragma once

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_documentreferences.h>
#include <kelmardoc_field.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <KelmarDef_Keys.h>
#include <KelmarDef_Reference.h>
#include <Textura_String.h>
#include <ZEPT_Properties.h>
#include <vosk_Closures.h>
#include <vosk_Inserters.h>
#include <vosk_ServiceEnvironment.h>

#include <platform/com.h>

namespace KelmarDoc {

// The service's own class, which QueryInterface answers as well.
inline constexpr GUID CLSID_DocumentReferenceService = {
    0x196D915F, 0xAF93, 0x471E, {0x8B, 0xEB, 0x1A, 0xD8, 0x3A, 0xA2, 0xC9, 0x98}};

// One per session of the stores that answer references, made by the back end's
// environment, which owns it: the service keeps the environment without a reference.
Holdwell::CoPtr<IDocumentReferenceService>
Create_DocumentReferenceService(vosk::IServiceEnvironment* environment);

// The stored key text of a key text in an answer. A text already in the stored layout
// (a type of 8 characters, blanks after it, then a number field of 8 characters
// without blanks, then the suffix) stands as it is. Any other text is read from the
// start: the type ends at the first blank (passed over), at the end or after 8
// characters, and is empty when the text begins with a digit; blanks are skipped; the
// number is the run of digits that follows; the rest is the suffix. "ABC 12x" gives
// "ABC     00000012x", "12" gives "        00000012".
Textura::StringT<char16_t> ParseKeyText(const Textura::StringT<char16_t>& text);
// The key of that text, its parts kept where they stand.
KelmarDef::DocKey ParseDocKeyText(const Textura::StringT<char16_t>& text);
KelmarDef::BlockKey ParseBlockKeyText(const Textura::StringT<char16_t>& text);

} // namespace KelmarDoc
