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

// Told of a reference of more than one field whose data could not be fetched: the
// reference key field and its document. May be left unassigned.
using OnBrokenReference = vosk::ClosureT<void(Holdwell::AutoPtrC<Field>, Holdwell::AutoPtrC<Document>)>;

struct IDocumentReferenceService : public IUnknown
{
    // Ways of normalising key values; no operation takes or answers one.
    enum NormalizeType
    {
        rntNone = 0,
        rntNeglectCase = 1,
        rntNeglectBlanks = 2,
        rntNeglectPunctuation = 3,
        rntNeglectLetterDuplicates = 4,
        rntNeglectAll = 5,
    };

    // Writes the data into the fields the reference fills: the key field only when it
    // is empty (which may make the document dirty), the others without making the
    // document dirty. An empty value creates no field and empties an existing one.
    // Asserts a reference key field and data; answers true.
    virtual bool ApplyReferenceData(Holdwell::AutoPtr<Field> referenceKeyField,
                                    Holdwell::CoPtrC<ZEPT::IProperties> data) = 0;
    // The source's keys and the data of the field's reference; true when the source
    // was found and data came back. Asks the store whether it caches (one request)
    // and, when it does, answers from the cache.
    virtual bool GetReferenceData(Holdwell::AutoPtrC<Field> referenceKeyField, KelmarDef::DocKey& docKey,
                                  KelmarDef::BlockKey& blockKey,
                                  Holdwell::CoPtrC<ZEPT::IProperties>& data) = 0;
    // One property per reference of the referring document; asserts a key.
    virtual bool GetReferenceDataSet(const KelmarDef::DocKey& referringKey,
                                     Holdwell::CoPtrC<ZEPT::IProperties>& dataSet) = 0;
    // Whether a source matches the key value (sent as given); false clears both keys.
    virtual bool FindReferenceSource(Holdwell::AutoPtrC<KelmarDef::Reference> reference,
                                     const Textura::StringT<char16_t>& keyValue, KelmarDef::DocKey& docKey,
                                     KelmarDef::BlockKey& blockKey) = 0;
    // Hands the keys of the document's source documents to the receiver; true when it
    // handed over at least one.
    virtual bool FindReferenceSourceDocuments(const KelmarDef::DocKey& key,
                                              vosk::InserterT_<const KelmarDef::DocKey&> receiver) = 0;
    // Realises every reference key field of the block, also those one group deep, and
    // with `recursive` those of every block below; goes on after a failure and answers
    // whether all succeeded.
    virtual bool RealizeBlockReferences(Holdwell::AutoPtr<Block> block, bool recursive,
                                        const OnBrokenReference& onBroken) = 0;
    // Fills the block's fields from the reference's source, or for a reference of the
    // key field alone checks (only with a callback) that the source exists. A field
    // already being realised answers false at once. A failed fetch empties the data
    // fields (never the key field) and tells the callback.
    virtual bool RealizeReference(Holdwell::AutoPtr<Field> referenceKeyField, KelmarDef::DocKey& docKey,
                                  KelmarDef::BlockKey& blockKey, const OnBrokenReference& onBroken) = 0;
    virtual void StoreReferenceLinks(const KelmarDef::DocKey& key) = 0;
    // The store's flag; the service keeps none.
    virtual bool GetCachingEnabled() = 0;
    virtual void SetCachingEnabled(bool enabled) = 0;

protected:
    ~IDocumentReferenceService() = default;
};

// The cache operations. On the service, DiscardCache and DiscardCacheForSource first
// drop the local entries and then send their request; GetCachedReferenceData and
// PreloadReferenceDataSet ask the store whether it caches first.
struct IDocumentReferenceCache : public IUnknown
{
    virtual void DiscardCache() = 0;
    // Drops the entries taken from the source, and those without data, and lets their
    // referring documents load their sets again.
    virtual void DiscardCacheForSource(const KelmarDef::DocKey& sourceKey) = 0;
    // True when a source document key and data were found for the field.
    virtual bool GetCachedReferenceData(Holdwell::AutoPtrC<Field> referenceKeyField,
                                        KelmarDef::DocKey& docKey, KelmarDef::BlockKey& blockKey,
                                        Holdwell::CoPtrC<ZEPT::IProperties>& data) = 0;
    virtual void PreloadReferenceDataSet(const KelmarDef::DocKey& referringKey) = 0;

protected:
    ~IDocumentReferenceCache() = default;
};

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

PLATFORM_DEFINE_UUID(KelmarDoc::IDocumentReferenceService, 0x07BE4C73, 0x8220, 0x40C3, 0x93, 0x4E, 0xAE, 0xC7,
                     0x36, 0x8C, 0xDD, 0xF1);
PLATFORM_DEFINE_UUID(KelmarDoc::IDocumentReferenceCache, 0xC674C7FA, 0x35CE, 0x4C5C, 0xBD, 0x1E, 0xE6, 0xAE,
                     0x99, 0xD2, 0x63, 0x03);
